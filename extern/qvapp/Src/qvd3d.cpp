#include "extern/qvapp/Src/qvd3d.h"

#include "extern/qvapp/Src/qvadl.h"
#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvd3d12driver.h"
#include "extern/qvapp/Src/qvdxgi.h"
#include "extern/qvapp/Src/qvexceptions.h"
#include "extern/qvapp/Src/qvfaildialog.h"
#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "extern/qvapp/Src/qvlocalization.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvmonitor.h"
#include "extern/qvapp/Src/qvnvidia.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsteam.h"
#include "extern/qvapp/Src/qvtext.h"
#include "extern/standin/dxgi/dxgi.h"
#include "extern/standin/msgbox/msgbox.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace qv {
namespace {

constexpr char kszChannel[] = "D3D";
constexpr uint32_t kShaderModel6_6 = 0x66;
constexpr uint32_t kBindingTierWeak = 1;
constexpr size_t kcchMinVersion = 20; // 19 characters and the terminator
constexpr int kcchAdapterDescription = 128;

// The Direct3D 11 driver: this host has no Direct3D 11 runtime, so its initialisation fails
// honestly and start-up stops.
class QvD3D11Driver final : public IQvD3DDriver
{
public:
    bool Init(bool fDebug) override
    {
        m_fDebug = fDebug;
        LogChannel("Render", "Failed to load d3d11.dll");
        return false;
    }
    void ReleaseDevice() override {}
    bool FIsDebug() override { return m_fDebug; }
    bool CreateDevice(uint32_t, int32_t *, int32_t *, bool *, bool) override { return false; }
    int32_t MaxFeatureLevel(int32_t *plevel) override
    {
        *plevel = 0;
        return d3d12::kErrFail;
    }
    bool CheckRequirements(uint32_t) override { return true; }
    bool CreateBackBufferTargets(dxgi::CSwapChain *, const QvSurfaceRect &,
                                 const SQvGraphicsConfig &) override
    {
        return false;
    }
    void ReleaseBackBufferTargets() override {}
    void SetGamma(bool, float, float) override {}
    bool WaitForIdle() override { return true; }
    void DrawQuad(float, float, float, float, const float[4], bool, bool, bool) override {}
    void SetViewportTop(float) override {}
    void SetSecondImage(bool) override {}
    void CopyToSecondImage(uint32_t) override {}
    bool FIsD3D12() override { return false; }
    uint32_t NodeCount() override { return 1; }
    void CopyGameImageToReadback() override {}
    bool ReadBackCapture(const ScreenshotCallback &) override { return false; }

private:
    bool m_fDebug = false;
};

const char *PszReasonName(int32_t hr)
{
    switch (hr) {
    case d3d12::kErrInvalidCall:
        return "DXGI_ERROR_INVALID_CALL";
    case d3d12::kErrDeviceRemoved:
        return "DXGI_ERROR_DEVICE_REMOVED";
    case d3d12::kErrDeviceHung:
        return "DXGI_ERROR_DEVICE_HUNG";
    case d3d12::kErrDeviceReset:
        return "DXGI_ERROR_DEVICE_RESET";
    case d3d12::kErrDriverInternal:
        return "DXGI_ERROR_DRIVER_INTERNAL_ERROR";
    default:
        return "UNKNOWN";
    }
}

std::u16string Wide(const std::string &text)
{
    return MultiByteToWide(text.data(), int(text.size()));
}

// A box of the graphics services: the application's caption, owned by the game window when asked.
void ShowBox(const std::u16string &text, uint32_t type, bool fOwned)
{
    IQvApp *papp = GetApp();
    msgbox::Show(fOwned && papp ? papp->PWindowHandle() : nullptr, text.c_str(),
                 papp ? papp->PszProductName() : u"", type);
}

// Ends the process through the crash handler with the fault's code.
[[noreturn]] void FatalFault(uint32_t code)
{
    SQvExceptionPointers ex;
    ex.code = code;
    if (IQvExceptions *pexceptions = GetExceptions())
        pexceptions->HandleException(ex);
    std::_Exit(kExitCodeCrash);
}

class QvD3DImpl final : public IQvD3D
{
public:
    ~QvD3DImpl() override;
    bool Init(int32_t apiKind, bool fDebug) override;
    bool FIsDebugDevice() override { return m_pdriver && m_pdriver->FIsDebug(); }
    bool FFeatureLevelOk() override { return m_fFeatureLevelOk; }
    bool CreateDevice(uint32_t adapter) override;
    bool CreateBackBufferTargets(dxgi::CSwapChain *pswap, const QvSurfaceRect &size,
                                 const SQvGraphicsConfig &config) override
    {
        m_fTargetsCreated = m_pdriver && m_pdriver->CreateBackBufferTargets(pswap, size, config);
        return m_fTargetsCreated;
    }
    void ReleaseBackBufferTargets() override
    {
        if (m_pdriver)
            m_pdriver->ReleaseBackBufferTargets();
        m_fTargetsCreated = false;
    }
    bool CheckRequirements(uint32_t adapter) override;
    bool WaitForGpuIdle() override { return m_pdriver && m_pdriver->WaitForIdle(); }
    void SetGamma(bool fEnabled, float scale, float exponent) override
    {
        // The frame-interpolation service is absent, so the driver is the only taker.
        if (m_pdriver)
            m_pdriver->SetGamma(fEnabled, scale, exponent);
    }
    void DrawGameImage(float left, float top, float width, float height, bool fFlag) override
    {
        static constexpr float kaBlack[4] = {0, 0, 0, 1};
        if (m_pdriver)
            m_pdriver->DrawQuad(left, top, width, height, kaBlack, true, false, fFlag);
    }
    void DrawRect(float left, float top, float width, float height, const float color[4], bool fOutline,
                  bool fFlag) override
    {
        if (m_pdriver)
            m_pdriver->DrawQuad(left, top, width, height, color, false, fOutline, fFlag);
    }
    void SetViewportTop(float top) override
    {
        if (m_pdriver)
            m_pdriver->SetViewportTop(top);
    }
    void SetSecondImage(bool fOn) override
    {
        if (m_pdriver)
            m_pdriver->SetSecondImage(fOn);
    }
    void CopyToSecondImage(uint32_t node) override
    {
        if (m_pdriver)
            m_pdriver->CopyToSecondImage(node);
    }
    void *PD3D11Device() override { return nullptr; }
    void *PD3D11Context() override { return nullptr; }
    bool FIsD3D12() override { return m_pdriver && m_pdriver->FIsD3D12(); }
    bool FD3D12Supported() override { return m_fD3D12Supported; }
    int32_t VendorValue() override { return m_vendorValue; }
    void SetD3D12Supported(bool fSupported) override { m_fD3D12Supported = fSupported; }
    void SetVendorValue(int32_t value) override { m_vendorValue = value; }
    uint32_t NodeCount() override { return m_pdriver ? m_pdriver->NodeCount() : 0; }
    void ParseCommandLine(const char *) override {}
    d3d12::CDevice *PD3D12Device() override { return P12() ? P12()->device : nullptr; }
    d3d12::CResource *PGameImage(uint32_t node) override
    {
        return P12() && node < P12()->nodes.size() ? P12()->nodes[node].gameImage : nullptr;
    }
    d3d12::CResource *PCurrentBackBuffer() override
    {
        QvD3D12Driver *p = P12();
        return p && p->backBufferIndex < p->backBuffers.size() ? p->backBuffers[p->backBufferIndex] : nullptr;
    }
    d3d12::CResource *PSecondImage(uint32_t node) override
    {
        return P12() && node < P12()->nodes.size() ? P12()->nodes[node].secondImage : nullptr;
    }
    d3d12::CCommandQueue *PCommandQueue(uint32_t node) override
    {
        return P12() && node < P12()->nodes.size() ? P12()->nodes[node].queue : nullptr;
    }
    void SetCommandList(d3d12::CGraphicsCommandList *plist, uint64_t value, uint32_t node) override
    {
        if (QvD3D12Driver *p = P12()) {
            p->commandList = plist;
            p->frameValue = value;
            p->nodeIndex = node;
        }
    }
    void *PSerializeRootSignature() override { return P12() ? P12()->pfnSerializeRootSignature : nullptr; }
    void SetShaderVisibleHeap(d3d12::CDescriptorHeap *pheap, uint32_t first, uint32_t count,
                              uint32_t node) override
    {
        if (QvD3D12Driver *p = P12())
            p->SetShaderVisibleHeap(pheap, first, count, node);
    }
    void SetSpareValue(uint64_t value) override
    {
        if (QvD3D12Driver *p = P12())
            p->spareValue = value;
    }
    void BeginBackBuffer(bool fFlag) override;
    void EndBackBuffer(bool fFlag) override
    {
        if (QvD3D12Driver *p = P12())
            p->EndBackBuffer(fFlag);
    }
    void *CallNvApiObject(void *) override { return nullptr; } // no NVIDIA service object
    int32_t ApiKind() override { return m_apiKind; }
    void SetMultiGpuHint(void *presource, uint32_t type) override;
    int32_t FeatureLevel() override { return m_featureLevel; }
    bool FWideGameImage() override { return false; } // the wide-image flag has no setting and is clear
    void HandleD3DError(int32_t hr) override;
    void RequestCapture(ScreenshotCallback callback) override
    {
        if (m_captureState == 0) {
            m_captureState = 1;
            m_captureCallback = std::move(callback);
        }
    }
    int32_t CaptureState() override { return m_captureState; }
    [[noreturn]] void FailInvalidCall() override { FatalFault(uint32_t(d3d12::kErrInvalidCall)); }
    [[noreturn]] void FailHung() override { FatalFault(uint32_t(d3d12::kErrDeviceHung)); }
    [[noreturn]] void FailReset() override { FatalFault(uint32_t(d3d12::kErrDeviceReset)); }
    [[noreturn]] void FailRemoved() override { FatalFault(uint32_t(d3d12::kErrDeviceRemoved)); }
    [[noreturn]] void FailDriverInternalError() override { FatalFault(uint32_t(d3d12::kErrDriverInternal)); }
    [[noreturn]] void FailOther(int32_t hr) override { FatalFault(uint32_t(hr)); }

private:
    QvD3D12Driver *P12()
    {
        return m_pdriver && m_pdriver->FIsD3D12() ? static_cast<QvD3D12Driver *>(m_pdriver) : nullptr;
    }

    bool m_fInitialized = false;
    bool m_fDeviceCreated = false;
    bool m_fTargetsCreated = false;
    bool m_fFeatureLevelOk = false;
    bool m_fD3D12Supported = false;
    bool m_fExperimentalFeatures = false;
    int32_t m_vendorValue = 0;
    int32_t m_apiKind = 0;
    IQvD3DDriver *m_pdriver = nullptr; // owned
    int32_t m_featureLevel = int32_t(kFeatureLevel9_1);
    bool m_fWideImageCapable = false;
    std::mutex m_errorLock;
    int32_t m_captureState = 0; // 0 idle, 1 requested, 2 copied, 3 waiting for the read-back
    ScreenshotCallback m_captureCallback;
};

QvD3DImpl::~QvD3DImpl()
{
    if (m_pdriver) {
        m_pdriver->WaitForIdle();
        m_pdriver->ReleaseDevice();
        delete m_pdriver;
    }
    m_pdriver = nullptr;
    m_fInitialized = m_fDeviceCreated = false;
}

bool QvD3DImpl::Init(int32_t apiKind, bool fDebug)
{
    delete m_pdriver;
    m_apiKind = apiKind;
    m_pdriver =
        apiKind == kApiLevelD3D12 ? static_cast<IQvD3DDriver *>(new QvD3D12Driver) : new QvD3D11Driver;
    m_fInitialized = m_pdriver->Init(fDebug);
    if (!m_fInitialized && apiKind == kApiLevelD3D12) {
        LogChannel(kszChannel, "Failed to initialize D3D12. Falling back to D3D11.");
        m_pdriver->ReleaseDevice();
        delete m_pdriver;
        m_apiKind = kApiLevelD3D11;
        m_pdriver = new QvD3D11Driver;
        m_fInitialized = m_pdriver->Init(fDebug);
    }
    if (!m_fInitialized)
        return false;
    int32_t level = 0;
    const int32_t hr = m_pdriver->MaxFeatureLevel(&level);
    if (hr != d3d12::kOk) {
        LogChannel(kszChannel, "Feature level check failed with error code %#X", uint32_t(hr));
        m_fFeatureLevelOk = m_fInitialized = false;
        return false;
    }
    LogChannel(kszChannel, "Max supported feature level: %d.%d", (level >> 12) & 0xF, (level >> 8) & 0xF);
    const int32_t required = m_apiKind == 1 ? int32_t(kFeatureLevel10_0)
                             : (m_apiKind == kApiLevelD3D11 || m_apiKind == kApiLevelD3D12)
                                 ? int32_t(kFeatureLevel11_0)
                                 : 0;
    if (level >= required) {
        m_fFeatureLevelOk = true;
        return m_fInitialized;
    }
    m_fFeatureLevelOk = false;
    LogChannel(kszChannel,
               "Max supported feature level is not adequate to run the game, aborting initialization");
    ShowBox(LocalizedTextW("Launcher_D3D12NotInstalled_Message", 1), msgbox::kIconError, false);
    m_fInitialized = false;
    return false;
}

bool QvD3DImpl::CreateDevice(uint32_t adapter)
{
    m_fDeviceCreated = m_pdriver && m_pdriver->CreateDevice(adapter, &m_apiKind, &m_featureLevel,
                                                            &m_fWideImageCapable, m_fExperimentalFeatures);
    return m_fDeviceCreated;
}

bool QvD3DImpl::CheckRequirements(uint32_t adapter)
{
    return m_pdriver && m_pdriver->CheckRequirements(adapter);
}

void QvD3DImpl::BeginBackBuffer(bool fFlag)
{
    QvD3D12Driver *p = P12();
    if (!p)
        return;
    p->BeginBackBuffer(fFlag);
    switch (m_captureState) {
    case 1:
        p->CopyGameImageToReadback();
        m_captureState = 2;
        break;
    case 2:
        m_captureState = 3;
        break;
    case 3:
        if (p->ReadBackCapture(m_captureCallback)) {
            m_captureState = 0;
            m_captureCallback = nullptr;
        }
        break;
    default:
        break;
    }
}

void QvD3DImpl::SetMultiGpuHint(void *presource, uint32_t type)
{
    if (m_apiKind != kApiLevelD3D10 && m_apiKind != kApiLevelD3D11)
        return;
    IQvDXGI *pdxgi = GetDXGI();
    const int32_t vendor = pdxgi ? pdxgi->VendorClass() : kVendorClassOther;
    if (vendor == kVendorClassNvidia) {
        if (IQvNvidia *pnvidia = GetNvidia())
            pnvidia->SliResourceHint(presource, type);
    } else if (vendor == kVendorClassAmd) {
        if (IQvADL *padl = GetADL())
            padl->AfrTransferHint(presource, type);
    }
}

void QvD3DImpl::HandleD3DError(int32_t hr)
{
    QvD3D12Driver *p = P12();
    if (p && hr == d3d12::kErrOutOfMemory)
        p->OnOutOfVideoMemory();
    d3d12::CDevice *pdevice = PD3D12Device();
    if (!pdevice)
        return;
    const int32_t reason = pdevice->GetDeviceRemovedReason();
    if (reason == d3d12::kOk)
        return;
    std::unique_lock<std::mutex> guard(m_errorLock);
    p->LogMemoryStats();
    const char *pszName = PszReasonName(reason);
    // The NVIDIA service is absent: the temperature is unknown.
    const int temperature = -1;
    LogChannel(kszChannel, "ERROR! Device removed detected (0x%X: %s)", uint32_t(reason), pszName);
    LogChannel(kszChannel, "GPU temperature: %d Celsius", temperature);
    IQvApp *papp = GetApp();
    std::string version;
    if (papp)
        papp->GetDriverVersion(&version);
    char szDetail[512];
    std::snprintf(szDetail, sizeof(szDetail), "%s, %s\n\n(0x%X: %s)",
                  papp ? papp->PszDriverDescription() : "", version.c_str(), uint32_t(reason), pszName);
    const std::u16string text =
        WStringReplaceAll(LocalizedTextW("D3D_Device_Problems", 1), u"{ERROR_MSG}", Wide(szDetail));
    if (IQvFailDialog *pfail = GetFailDialog())
        pfail->ShowFailMessage(WideToMultiByte(text.data(), int(text.size()), kcpUtf8));
    switch (reason) {
    case d3d12::kErrInvalidCall:
        FailInvalidCall();
    case d3d12::kErrDeviceRemoved:
        FailRemoved();
    case d3d12::kErrDeviceHung:
        FailHung();
    case d3d12::kErrDeviceReset:
        FailReset();
    case d3d12::kErrDriverInternal:
        FailDriverInternalError();
    default:
        FailOther(reason);
    }
}

} // namespace

bool QvD3D12Driver::CheckRequirements(uint32_t adapter)
{
    d3d12::CDevice *pdevice = device;
    if (!pdevice)
        return false;
    d3d12::CAdapter *padapter = PAdapterOfMonitor(adapter);
    std::u16string desc = padapter ? padapter->Desc().description : std::u16string();
    if (desc.size() > size_t(kcchAdapterDescription))
        desc.resize(kcchAdapterDescription);
    const std::string descNarrow = WideToMultiByte(desc.data(), int(desc.size()), kcpUtf8);
    const auto fMissing = [](const std::u16string &text) { return !text.empty() && text[0] == u'?'; };
    const auto boxWithDesc = [&](const char *pszKey, uint32_t type, bool fOwned, bool fAlways) {
        const std::u16string text = LocalizedTextW(pszKey, 1);
        if (fAlways || !fMissing(text))
            ShowBox(text + u" " + desc, type, fOwned);
    };

    uint32_t shaderModel = kShaderModel6_6;
    if (pdevice->CheckShaderModel(&shaderModel) != d3d12::kOk || shaderModel < kShaderModel6_6) {
        LogChannel("QvD3D", "SM6.6 not supported");
        boxWithDesc("Launcher_SM66NotSupported_Message", msgbox::kIconError, false, true);
        return false;
    }
    static constexpr const char16_t *kapszWeak[] = {u"Intel(R) HD", u"Intel(R) UHD", u"Intel(R) Iris",
                                                    u"RX Vega 8",   u"RX Vega 10",   u"RX Vega 11"};
    for (const char16_t *psz : kapszWeak) {
        if (desc.find(psz) != std::u16string::npos) {
            LogChannel("QvD3D", "Unsupported GPU detected: %s", descNarrow.c_str());
            boxWithDesc("launcher_unsupportedgpu", msgbox::kIconWarning, false, false);
            break;
        }
    }
    IQvDXGI *pdxgi = GetDXGI();
    const int32_t vendor = pdxgi ? pdxgi->VendorClass() : kVendorClassOther;
    d3d12::SFeatureOptions options{};
    pdevice->CheckOptions(&options);
    if (vendor == kVendorClassNvidia && options.resourceBindingTier <= kBindingTierWeak) {
        LogChannel("QvD3D", "Unsupported GPU detected");
        boxWithDesc("launcher_unsupportedgpu", msgbox::kIconWarning, false, false);
        return false;
    }
    IQvApp *papp = GetApp();
    std::string version;
    if (papp)
        papp->GetDriverVersion(&version);
    char szMin[kcchMinVersion] = {};
    if (FDriverTooOld(vendor, version.c_str(), szMin, sizeof(szMin))) {
        LogChannel(vendor == kVendorClassAmd ? "QvApp" : "QvD3D", "Old Driver detected. Driver version: %s",
                   version.c_str());
        IQvSteam *psteam = GetSteam();
        const bool fSkip =
            vendor == kVendorClassAmd && psteam && (psteam->FIsBigPictureMode() || psteam->FIsSteamDeck());
        std::u16string text = LocalizedTextW("launcher_olddriverdesc", 1);
        if (!fSkip && !fMissing(text)) {
            text = WStringReplaceAll(text, u"{GPU_NAME}", desc);
            text = WStringReplaceAll(text, u"{CURRENT_DRIVER_VERSION}", Wide(version));
            text = WStringReplaceAll(text, u"{MIN_DRIVER_VERSION}", Wide(szMin));
            ShowBox(text, msgbox::kIconWarning, true);
        }
    }
    return true;
}

void QvD3D12Driver::OnOutOfVideoMemory()
{
    ShowBox(LocalizedTextW("PCWarning_OutOfVideoMemoryCrash", 1), msgbox::kIconWarning, true);
    FatalFault(kFaultOutOfVideoMemory);
}

IQvD3D *NewD3D()
{
    return new QvD3DImpl;
}

d3d12::CAdapter *PAdapterOfMonitor(uint32_t iMonitor)
{
    IQvMonitor *pmonitors = FServicesCreated() ? GetMonitor() : nullptr;
    return pmonitors ? pmonitors->PAdapterOfMonitor(iMonitor) : nullptr;
}

void ReportD3DFailure(const char *pszCall, int32_t hr)
{
    LogChannel(kszChannel, "%s failed with HRESULT %u (0x%08x)", pszCall, uint32_t(hr), uint32_t(hr));
    if (IQvD3D *pd3d = FServicesCreated() ? GetD3D() : nullptr)
        pd3d->HandleD3DError(hr);
}

int ParseDriverVersion(const char *pszVersion, uint32_t aPart[4])
{
    aPart[0] = aPart[1] = aPart[2] = aPart[3] = 0;
    if (!pszVersion || !*pszVersion)
        return 0;
    int cPart = 0;
    const char *pch = pszVersion;
    while (cPart < 4) {
        uint32_t value = 0;
        while (std::isdigit(static_cast<unsigned char>(*pch)))
            value = value * 10 + uint32_t(*pch++ - '0');
        aPart[cPart++] = value;
        pch = std::strchr(pch, '.');
        if (!pch)
            break;
        ++pch;
    }
    return cPart;
}

bool FDriverTooOld(int vendorClass, const char *pszVersion, char *pszMin, size_t cchMin)
{
    uint32_t a[4];
    const int cPart = ParseDriverVersion(pszVersion, a);
    if (vendorClass == kVendorClassNvidia) {
        constexpr uint32_t kMajor = 552, kMinor = 44;
        std::snprintf(pszMin, cchMin, "%d.%d", int(kMajor), int(kMinor));
        return a[0] < kMajor || (a[0] == kMajor && a[1] < kMinor);
    }
    if (vendorClass == kVendorClassAmd) {
        static constexpr uint32_t kaMin4[4] = {23, 40, 27, 1};
        static constexpr uint32_t kaMin3[4] = {24, 3, 1, 0};
        static constexpr uint32_t kaMinNone[4] = {0, 0, 0, 0};
        const uint32_t *pmin = cPart >= 4 ? kaMin4 : cPart == 3 ? kaMin3 : kaMinNone;
        if (cPart >= 4)
            std::snprintf(pszMin, cchMin, "%d.%d.%d.%d", int(pmin[0]), int(pmin[1]), int(pmin[2]),
                          int(pmin[3]));
        else
            std::snprintf(pszMin, cchMin, "%d.%d.%d", int(pmin[0]), int(pmin[1]), int(pmin[2]));
        for (int i = 0; i < 4; ++i)
            if (a[i] != pmin[i])
                return a[i] < pmin[i];
        return false;
    }
    return false;
}

} // namespace qv
