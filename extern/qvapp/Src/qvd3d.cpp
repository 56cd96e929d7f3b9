#include "extern/qvapp/Src/qvd3d.h"

#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvmonitor.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/standin/d3d12/d3d12.h"

#include <mutex>

namespace qv {
namespace {

constexpr char kszChannel[] = "D3D";

class QvD3DImpl final : public IQvD3D
{
public:
    ~QvD3DImpl() override;
    void ParseCommandLine(const char *) override {}
    void Init(int apiLevel, bool fDebugLayer) override;
    void SelectAdapter(uint32_t iMonitor) override { m_padapter = PAdapterOfMonitor(iMonitor); }
    bool CreateDevice(uint32_t iMonitor) override;
    void SetD3D12Supported(bool fSupported) override { m_fD3D12Supported = fSupported; }
    bool FIsD3D12Supported() override { return m_fD3D12Supported; }
    bool FIsD3D12() override { return m_pdevice != nullptr; }
    void *PD3D11Device() override { return nullptr; }
    d3d12::CDevice *PD3D12Device() override { return m_pdevice; }
    uint32_t NodeCount() override { return m_pdevice ? m_pdevice->NodeCount() : 0; }
    void CaptureNextFrame(ScreenshotCallback callback) override;
    bool FCapturePending() override;
    void OnFramePresented(const ScreenshotCallbackParams &frame) override;

private:
    int m_apiLevel = 0;
    bool m_fDebugLayer = false;
    bool m_fD3D12Supported = false;
    d3d12::CAdapter *m_padapter = nullptr;
    d3d12::CDevice *m_pdevice = nullptr; // one reference, released with the service
    std::mutex m_lockCapture;            // guards m_capture
    ScreenshotCallback m_capture;
};

QvD3DImpl::~QvD3DImpl()
{
    if (m_pdevice)
        m_pdevice->Release();
}

void QvD3DImpl::Init(int apiLevel, bool fDebugLayer)
{
    m_apiLevel = apiLevel;
    m_fDebugLayer = fDebugLayer;
}

bool QvD3DImpl::CreateDevice(uint32_t iMonitor)
{
    IQvLog *plog = GetLog();
    if (m_apiLevel != kApiLevelD3D12) {
        // This host has no Direct3D 11 driver.
        if (plog)
            plog->Log(kszChannel, "No Direct3D 11 driver is available.");
        return false;
    }
    if (!m_padapter)
        SelectAdapter(iMonitor);
    if (m_pdevice) {
        m_pdevice->Release();
        m_pdevice = nullptr;
    }
    void *pvDevice = nullptr;
    const d3d12::HRESULT hr =
        d3d12::D3D12CreateDevice(m_padapter, d3d12::kFeatureLevel11_0, d3d12::Iid::Device, &pvDevice);
    if (hr != d3d12::kOk) {
        if (plog)
            plog->Log(kszChannel, "%s failed with HRESULT %u (0x%08x)", "D3D12CreateDevice", uint32_t(hr),
                      uint32_t(hr));
        return false;
    }
    m_pdevice = static_cast<d3d12::CDevice *>(pvDevice);
    if (plog)
        plog->Log(kszChannel, "Created Direct3D 12 device%s.", m_fDebugLayer ? " with the debug layer" : "");
    return true;
}

void QvD3DImpl::CaptureNextFrame(ScreenshotCallback callback)
{
    std::lock_guard<std::mutex> guard(m_lockCapture);
    if (!m_capture)
        m_capture = std::move(callback);
}

bool QvD3DImpl::FCapturePending()
{
    std::lock_guard<std::mutex> guard(m_lockCapture);
    return bool(m_capture);
}

void QvD3DImpl::OnFramePresented(const ScreenshotCallbackParams &frame)
{
    ScreenshotCallback capture;
    {
        std::lock_guard<std::mutex> guard(m_lockCapture);
        capture.swap(m_capture);
    }
    if (capture)
        capture(frame);
}

} // namespace

IQvD3D *NewD3D()
{
    return new QvD3DImpl;
}

d3d12::CAdapter *PAdapterOfMonitor(uint32_t iMonitor)
{
    IQvMonitor *pmonitors = FServicesCreated() ? GetMonitor() : nullptr;
    if (!pmonitors || iMonitor >= pmonitors->MonitorCount())
        return nullptr;
    const QvDisplayModeList *pmonitor = pmonitors->PMonitor(iMonitor);
    return pmonitor ? d3d12::PAdapterOfOutput(pmonitor->technicalName) : nullptr;
}

} // namespace qv
