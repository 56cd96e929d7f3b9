#include "extern/qvapp/Src/qvdxgi.h"

#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvd3d.h"
#include "extern/qvapp/Src/qvframepacing.h"
#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "extern/qvapp/Src/qvlocalization.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvmonitor.h"
#include "extern/qvapp/Src/qvreflex.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsteam.h"
#include "extern/qvapp/Src/qvswapchain.h"
#include "extern/qvapp/Src/qvtext.h"
#include "extern/standin/d3d12/d3d12.h"
#include "extern/standin/dxgi/dxgi.h"
#include "extern/standin/modules/modules.h"
#include "extern/standin/msgbox/msgbox.h"

#include <algorithm>
#include <cmath>

namespace qv {
namespace {

constexpr char kszChannel[] = "DXGI";
constexpr char kszDxgiRuntime[] = "dxgi.dll";
constexpr uint32_t kWindowAssociationFlags = 3; // no window changes, no Alt+Enter
constexpr float kMinLuminanceHdr10 = 0.0001f;   // nits
constexpr float kMaxFrameAverageHdr10 = 500.0f;
constexpr float kChromaticityScale = 50000.0f;
constexpr float kLuminanceScale = 10000.0f;
constexpr uint32_t kcBufferDefault = 2;
constexpr uint32_t kcBufferSteamDeck = 3;
// BT.2020 and BT.709 primaries (red, green, blue) and the D65 white point.
constexpr float kaPrimaries2020[6] = {0.708f, 0.292f, 0.170f, 0.797f, 0.131f, 0.046f};
constexpr float kaPrimaries709[6] = {0.640f, 0.330f, 0.300f, 0.600f, 0.150f, 0.060f};
constexpr float kaWhiteD65[2] = {0.3127f, 0.3290f};

// PCI device ids of the listed AMD GPUs, as ranges (first, last).
constexpr uint16_t kaAmdListed[][2] = {
    {0x6649, 0x6649}, {0x6650, 0x6650}, {0x6780, 0x6780}, {0x6784, 0x6784}, {0x6788, 0x6788},
    {0x678A, 0x678A}, {0x6798, 0x679B}, {0x679E, 0x679E}, {0x6800, 0x6801}, {0x6806, 0x6806},
    {0x6808, 0x6809}, {0x6810, 0x6811}, {0x6818, 0x6819}, {0x6820, 0x6823}, {0x6825, 0x6828},
    {0x682B, 0x682B}, {0x682D, 0x682D}, {0x682F, 0x6831}, {0x6835, 0x6835}, {0x6837, 0x6837},
    {0x683D, 0x683D}, {0x683F, 0x6843}, {0x6849, 0x6849}, {0x684C, 0x684C}, {0x6850, 0x6850},
    {0x6858, 0x6859}, {0x9830, 0x983F},
};

uint32_t BufferFormat(const QvColorSpaceRequest &request)
{
    return request.kind == 1   ? d3d12::kFormatR10G10B10A2
           : request.kind == 2 ? d3d12::kFormatR16G16B16A16Float
                               : d3d12::kFormatR8G8B8A8;
}

bool FD3D12Driver()
{
    IQvD3D *pd3d = GetD3D();
    return pd3d && pd3d->FIsD3D12();
}

uint32_t NodeCountOfDriver()
{
    IQvD3D *pd3d = GetD3D();
    return pd3d ? std::max(pd3d->NodeCount(), 1u) : 1;
}

// The configured monitor's output, for the fullscreen state.
bool FMonitorOutput(const SQvGraphicsConfig &config, dxgi::COutput *poutput)
{
    IQvMonitor *pmonitors = GetMonitor();
    const QvDisplayModeList *pmonitor = pmonitors ? pmonitors->PMonitor(config.Monitor) : nullptr;
    if (!pmonitor || !pmonitor->hMonitor)
        return false;
    poutput->hMonitor = pmonitor->hMonitor;
    poutput->deviceName = pmonitor->deviceName;
    return true;
}

class QvDXGIImpl final : public IQvDXGI
{
public:
    ~QvDXGIImpl() override;
    bool Init() override;
    bool CreateSwapChain(const QvSurfaceRect &size, const SQvGraphicsConfig &config,
                         d3d12::CCommandQueue *pqueue) override;
    void DestroySwapChain() override;
    bool Resize(const QvSurfaceRect &size, const SQvGraphicsConfig &config) override;
    bool FIsFullscreen() override;
    bool SetExclusiveFullscreen(const SQvGraphicsConfig &config, const QvSurfaceRect &size) override;
    bool FIsInFullscreenTransition() override { return m_fInFullscreenTransition; }
    bool SetColorSpace(const QvColorSpaceRequest &request) override;
    const QvColorSpaceRequest &PColorSpace() override { return m_colorSpace; }
    bool Present(const QvPresentRecord &record) override;
    bool RecreateFactory() override;
    bool FPresentTest() override;
    void SetPacingIndex(uint32_t index) override { m_pacingIndex = index; }
    void RefreshAdapterIds() override;
    void SetPacingDelay(uint32_t us) override { m_pacingDelay = us; }
    dxgi::CFactory *PFactory() override { return m_pfactory; }
    dxgi::CFactory *PFactory1() override { return m_pfactory1; }
    dxgi::CSwapChain *PSwapChain() override { return m_pswap; }
    bool FFactoryStale() override { return m_pfactory1 && !m_pfactory1->IsCurrent(); }
    int32_t VendorClass() override { return VendorClassOf(VendorId()); }
    uint32_t VendorId() override
    {
        if (!m_vendorId)
            RefreshAdapterIds();
        return m_vendorId;
    }
    uint32_t DeviceId() override
    {
        if (!m_deviceId)
            RefreshAdapterIds();
        return m_deviceId;
    }
    bool FIsListedAmdGpu() override { return FIsListedAmdDevice(VendorId(), DeviceId()); }
    uint32_t BufferCount() override { return m_cBuffer; }
    bool FTearingSupported() override { return m_fTearingSupported; }

private:
    void ReleaseFactories();
    bool ResizeBuffers(const QvSurfaceRect &size, uint32_t format, uint32_t flags);
    uint32_t BufferCountFor(const SQvGraphicsConfig &config);

    bool m_fInitialized = false;
    bool m_fSwapChainCreated = false;
    bool m_fInFullscreenTransition = false;
    int32_t m_lastTestResult = 0;
    int32_t m_lastPresentResult = 0;
    modules::HModule m_module = nullptr; // loaded by us; the interposer's is not ours to free
    bool m_fOwnModule = false;
    dxgi::CFactory *m_pfactory = nullptr;
    dxgi::CFactory *m_pfactory1 = nullptr;
    dxgi::CSwapChain *m_pswap = nullptr;
    uint32_t m_cBuffer = 0;
    uint32_t m_vendorId = 0;
    uint32_t m_deviceId = 0;
    bool m_fTearingSupported = false;
    bool m_fOccluded = false;
    uint32_t m_pacingIndex = 0;
    QvColorSpaceRequest m_colorSpace;
    uint32_t m_pacingDelay = 0; // microseconds
    QvFramePacingQueue m_pacing;
    d3d12::CFence *m_ppresentFence = nullptr;
    uint64_t m_presentValue = 0;
    SQvGraphicsConfig *m_pconfigSwap = nullptr; // the configuration the swap chain was made for
};

QvDXGIImpl::~QvDXGIImpl()
{
    DestroySwapChain();
    ReleaseFactories();
    if (m_fOwnModule)
        modules::Free(m_module);
    m_module = nullptr;
    m_fInitialized = false;
    LogChannel(kszChannel, "Released.");
    m_pacing.Shutdown();
    if (m_ppresentFence)
        m_ppresentFence->Release();
    delete m_pconfigSwap;
}

void QvDXGIImpl::ReleaseFactories()
{
    if (m_pfactory)
        m_pfactory->Release();
    if (m_pfactory1)
        m_pfactory1->Release();
    m_pfactory = m_pfactory1 = nullptr;
}

bool QvDXGIImpl::Init()
{
    LogChannel(kszChannel, "Initializing...");
    if (!m_module) {
        IQvApp *papp = GetApp();
        m_module = static_cast<modules::HModule>(papp ? papp->PStreamlineModule() : nullptr);
        m_fOwnModule = !m_module;
        if (!m_module)
            m_module = modules::Load(modules::SystemFolder() + kszDxgiRuntime);
        if (!m_module) {
            LogChannel(kszChannel, "Failed to load dxgi.dll.");
            return false;
        }
    }
    ReleaseFactories();
    void *pv = nullptr;
    const auto pfn2 =
        reinterpret_cast<dxgi::PfnCreateFactory2>(modules::GetProc(m_module, "CreateDXGIFactory2"));
    if (!pfn2 || pfn2(0, d3d12::Iid::Factory, &pv) != d3d12::kOk || !pv) {
        LogChannel(kszChannel, "Failed to create DXGIFactory2. Trying DXGIFactory1 instead.");
        pv = nullptr;
        const auto pfn1 =
            reinterpret_cast<dxgi::PfnCreateFactory>(modules::GetProc(m_module, "CreateDXGIFactory1"));
        if (pfn1 && pfn1(d3d12::Iid::Factory, &pv) == d3d12::kOk && pv) {
            LogChannel(kszChannel, "Created DXGIFactory1");
        } else {
            pv = nullptr;
            LogChannel(kszChannel, "Failed to create DXGIFactory1. Trying DXGIFactory instead.");
        }
    }
    if (!pv) {
        const auto pfn0 =
            reinterpret_cast<dxgi::PfnCreateFactory>(modules::GetProc(m_module, "CreateDXGIFactory"));
        if (pfn0 && pfn0(d3d12::Iid::Factory, &pv) == d3d12::kOk && pv) {
            LogChannel(kszChannel, "Created DXGIFactory");
        } else {
            LogChannel(kszChannel, "Failed to create DXGIFactory.");
            LogChannel(kszChannel, "Error occurred during initialization.");
            DestroySwapChain();
            m_fInitialized = false;
            return false;
        }
    }
    m_pfactory = static_cast<dxgi::CFactory *>(pv);
    // Every factory of the stand-in answers for IDXGIFactory1 as well.
    m_pfactory->AddRef();
    m_pfactory1 = m_pfactory;
    LogChannel(kszChannel, "Successfully initialized.");
    m_fInitialized = true;
    return true;
}

uint32_t QvDXGIImpl::BufferCountFor(const SQvGraphicsConfig &config)
{
    IQvSteam *psteam = GetSteam();
    return SwapChainBufferCount(config, psteam && psteam->FIsSteamDeck(), FD3D12Driver(), NodeCountOfDriver(),
                                1);
}

bool QvDXGIImpl::CreateSwapChain(const QvSurfaceRect &size, const SQvGraphicsConfig &config,
                                 d3d12::CCommandQueue *pqueue)
{
    if (!m_pfactory) {
        m_fSwapChainCreated = false;
        return false;
    }
    const bool fD3D12 = FD3D12Driver();
    m_fTearingSupported = m_pfactory->FTearingSupported() && (fD3D12 || config.HDR);
    const QvColorSpaceRequest request = ColorSpaceRequest(config);
    m_cBuffer = BufferCountFor(config);
    dxgi::SSwapChainDesc desc;
    desc.width = size.width;
    desc.height = size.height;
    desc.refreshNumerator = GetEffectiveRefreshRate(config);
    desc.refreshDenominator = 1;
    desc.format = BufferFormat(request);
    desc.cBuffer = m_cBuffer;
    IQvApp *papp = GetApp();
    desc.hwnd = papp ? papp->PWindowHandle() : nullptr;
    desc.swapEffect = fD3D12 || config.HDR ? dxgi::kSwapEffectFlipDiscard : dxgi::kSwapEffectDiscard;
    desc.flags = dxgi::kFlagAllowModeSwitch | (m_fTearingSupported ? dxgi::kFlagAllowTearing : 0);
    int32_t hr = d3d12::kErrFail;
    if ((fD3D12 || config.HDR) && m_pfactory->FHasFactory2()) {
        // FSR frame generation's swap chain comes from the frame-interpolation service, absent here;
        // the configuration then goes on without it.
        if (config.FrameGen == kFrameGenFsr && papp) {
            SQvGraphicsConfig copy = config;
            copy.FrameGen = 0;
            papp->ApplyGraphicsConfig(copy, false);
        }
        desc.fStereo = config.StereoMode == kStereoVendor;
        desc.scaling = FFirstByteOnlyOn(config) ? 1 : 0;
        hr = m_pfactory->CreateSwapChainForHwnd(pqueue, desc, &m_pswap);
        if (hr != d3d12::kOk) {
            m_pswap = nullptr;
            LogChannel(kszChannel, "Swapchain not created, error: %x", uint32_t(hr));
            if (IQvD3D *pd3d = GetD3D())
                pd3d->HandleD3DError(hr);
        }
    }
    if (!m_pswap) {
        desc.swapEffect = desc.cBuffer < 2 ? dxgi::kSwapEffectDiscard : desc.swapEffect;
        hr = m_pfactory->CreateSwapChain(pqueue, desc, &m_pswap);
        if (hr != d3d12::kOk) {
            m_pswap = nullptr;
            LogChannel(kszChannel, "Error occurred during swapchain creation: %x", uint32_t(hr));
        }
    }
    bool fOk = m_pswap != nullptr;
    if (fOk) {
        m_pfactory->MakeWindowAssociation(desc.hwnd, kWindowAssociationFlags);
        LogChannel(kszChannel, "Created swapchain.");
    }
    if (hr == d3d12::kErrAccessDenied) {
        const std::u16string text = LocalizedTextW("PCWarning_SwapChainRefLeak", 1);
        if (!text.empty() && text[0] != u'?') {
            const std::string narrow = WideToMultiByte(text.data(), int(text.size()), kcpUtf8);
            LogChannel(kszChannel, "%s", narrow.c_str());
            msgbox::Show(desc.hwnd, text.c_str(), papp ? papp->PszProductName() : u"", msgbox::kIconError);
        }
    }
    if (fOk) {
        SetColorSpace(request);
        if (FIsExclusiveFullscreen(config)) {
            dxgi::COutput output;
            const bool fOutput = FMonitorOutput(config, &output);
            m_fInFullscreenTransition = true;
            bool fFullscreenOk = m_pswap->SetFullscreenState(true, fOutput ? &output : nullptr) == d3d12::kOk;
            m_fInFullscreenTransition = false;
            if (fFullscreenOk) {
                LogChannel(kszChannel, "Set-up exclusive fullscreen ");
                if (fD3D12 || config.HDR) {
                    LogChannel("QvDXGI", "Creating exclusive fullscreen swapchain with refresh rate %d",
                               int(config.RefreshRate));
                    m_pswap->ResizeTarget({size.width, size.height, config.RefreshRate, 1, desc.format});
                    fFullscreenOk = ResizeBuffers(size, desc.format, desc.flags);
                }
            }
            if (!fFullscreenOk) {
                LogChannel(kszChannel,
                           "Error occurred during exclusive fullscreen setup %x. Retrying at a later moment.",
                           uint32_t(d3d12::kErrFail));
                if (papp) {
                    SQvGraphicsConfig copy = config;
                    copy.ExclusiveFullscreen = false;
                    papp->ApplyGraphicsConfig(copy, false);
                }
            }
        }
        if (fD3D12 && NodeCountOfDriver() > 1) {
            d3d12::CDevice *pdevice = GetD3D()->PD3D12Device();
            d3d12::CFence *pfence = nullptr;
            if (!m_pacing.FStarted() && pdevice &&
                pdevice->CreateFence(m_pacing.m_valueNext, &pfence) == d3d12::kOk) {
                ++m_pacing.m_valueNext;
                m_pacing.Start(pfence);
            }
            if (!m_ppresentFence && pdevice && pdevice->CreateFence(0, &m_ppresentFence) != d3d12::kOk)
                m_ppresentFence = nullptr;
        }
    }
    if (!m_pconfigSwap)
        m_pconfigSwap = new SQvGraphicsConfig;
    *m_pconfigSwap = config;
    m_fSwapChainCreated = fOk;
    return fOk;
}

void QvDXGIImpl::DestroySwapChain()
{
    if (m_pswap) {
        m_pswap->SetFullscreenState(false, nullptr);
        m_pswap->Release();
        m_pswap = nullptr;
    }
    m_fSwapChainCreated = false;
    LogChannel(kszChannel, "Destroyed swapchain.");
}

bool QvDXGIImpl::ResizeBuffers(const QvSurfaceRect &size, uint32_t format, uint32_t flags)
{
    const int32_t hr = m_pswap->ResizeBuffers(m_cBuffer, size.width, size.height, format, flags);
    if (hr != d3d12::kOk) {
        LogChannel(kszChannel, "Error occurred during swapchain resize.");
        if (IQvD3D *pd3d = GetD3D())
            pd3d->HandleD3DError(hr);
        return false;
    }
    return true;
}

bool QvDXGIImpl::Resize(const QvSurfaceRect &size, const SQvGraphicsConfig &config)
{
    if (!m_pswap)
        return false;
    if (FIsFullscreen()) {
        LogChannel("QvDXGI", "Resizing exclusive fullscreen swapchain with refresh rate %d",
                   int(config.RefreshRate));
        m_pswap->ResizeTarget({size.width, size.height, config.RefreshRate, 1, d3d12::kFormatUnknown});
    }
    dxgi::SSwapChainDesc desc;
    m_pswap->GetDesc(&desc);
    m_cBuffer = BufferCountFor(config);
    const bool fD3D12 = FD3D12Driver();
    QvColorSpaceRequest request;
    const bool fWasFullscreen = FIsFullscreen();
    if (fD3D12 || config.HDR) {
        SetExclusiveFullscreen(config, size);
        request = ColorSpaceRequest(config);
    }
    IQvApp *papp = GetApp();
    const SQvGraphicsConfig *pcurrent = papp ? papp->PGraphicsConfig() : nullptr;
    const bool fHdrUnchanged = !pcurrent || pcurrent->HDR == config.HDR;
    const bool fFullscreenResized =
        fD3D12 && fWasFullscreen != FIsExclusiveFullscreen(config) && fHdrUnchanged;
    if (!fFullscreenResized) {
        if (!ResizeBuffers(size, BufferFormat(ColorSpaceRequest(config)), desc.flags))
            return false;
        LogChannel(kszChannel, "Resized swapchain.");
    }
    SetColorSpace(request);
    return true;
}

bool QvDXGIImpl::FIsFullscreen()
{
    bool fFullscreen = false;
    return m_pswap && m_pswap->GetFullscreenState(&fFullscreen) == d3d12::kOk && fFullscreen;
}

bool QvDXGIImpl::SetExclusiveFullscreen(const SQvGraphicsConfig &config, const QvSurfaceRect &size)
{
    const bool fExclusive = FIsExclusiveFullscreen(config);
    if (!m_pswap || fExclusive == FIsFullscreen())
        return true;
    dxgi::COutput output;
    const bool fOutput = fExclusive && FMonitorOutput(config, &output);
    m_fInFullscreenTransition = true;
    const int32_t hr = m_pswap->SetFullscreenState(fExclusive, fOutput ? &output : nullptr);
    m_fInFullscreenTransition = false;
    if (hr != d3d12::kOk) {
        LogChannel(kszChannel, "Error occurred during exclusive fullscreen setup.");
        return false;
    }
    LogChannel(kszChannel, "Set-up %s exclusive fullscreen.", fExclusive ? "" : "non");
    if (!FD3D12Driver())
        return true;
    dxgi::SSwapChainDesc desc;
    m_pswap->GetDesc(&desc);
    const bool fOk = ResizeBuffers(size, desc.format, desc.flags);
    if (fExclusive)
        m_pswap->ResizeTarget({size.width, size.height, config.RefreshRate, 1, d3d12::kFormatUnknown});
    return fOk;
}

bool QvDXGIImpl::SetColorSpace(const QvColorSpaceRequest &request)
{
    if (!m_pswap)
        return false;
    uint32_t colorSpace = dxgi::kColorSpaceRgbG22P709;
    bool fMetadata = false;
    if (request.kind == 1 && request.transfer == 2 && request.primaries == 1) {
        colorSpace = dxgi::kColorSpaceRgbG2084P2020;
        fMetadata = true;
    } else if (request.kind == 2 && request.transfer == 1) {
        colorSpace = request.primaries == 0 ? dxgi::kColorSpaceRgbG10P709 : dxgi::kColorSpaceRgbG22P709;
        fMetadata = request.primaries == 0;
    }
    uint32_t support = 0;
    if (m_pswap->CheckColorSpaceSupport(colorSpace, &support) != d3d12::kOk || !(support & 1)) {
        LogChannel(kszChannel, "SwapChain reports no support for requested color space!");
        return false;
    }
    m_pswap->SetColorSpace1(colorSpace);
    if (fMetadata) {
        const float *pprimaries = request.primaries == 1 ? kaPrimaries2020 : kaPrimaries709;
        const auto chroma = [](float v) { return uint16_t(v * kChromaticityScale); };
        dxgi::SHdrMetadata metadata{};
        metadata.redPrimary[0] = chroma(pprimaries[0]);
        metadata.redPrimary[1] = chroma(pprimaries[1]);
        metadata.greenPrimary[0] = chroma(pprimaries[2]);
        metadata.greenPrimary[1] = chroma(pprimaries[3]);
        metadata.bluePrimary[0] = chroma(pprimaries[4]);
        metadata.bluePrimary[1] = chroma(pprimaries[5]);
        metadata.whitePoint[0] = chroma(kaWhiteD65[0]);
        metadata.whitePoint[1] = chroma(kaWhiteD65[1]);
        metadata.maxMasteringLuminance = uint32_t(request.maxLuminance * kLuminanceScale);
        metadata.minMasteringLuminance = uint32_t(request.minLuminance * kLuminanceScale);
        metadata.maxContentLightLevel = uint16_t(request.maxContentLight);
        metadata.maxFrameAverageLightLevel = uint16_t(request.maxFrameAverageLight);
        m_pswap->SetHDRMetaData(&metadata);
    } else {
        m_pswap->SetHDRMetaData(nullptr);
    }
    m_colorSpace = request;
    return true;
}

bool QvDXGIImpl::FPresentTest()
{
    if (m_fOccluded || !m_pswap)
        return false;
    const SQvGraphicsConfig *pconfig = m_pconfigSwap;
    return m_pswap->Present(pconfig ? SyncInterval(*pconfig) : 1, dxgi::kPresentTest) == d3d12::kOk;
}

bool QvDXGIImpl::Present(const QvPresentRecord &record)
{
    if (!m_pswap || !m_pconfigSwap)
        return false;
    IQvApp *papp = GetApp();
    const SQvGraphicsConfig &config =
        papp && papp->PGraphicsConfig() ? *papp->PGraphicsConfig() : *m_pconfigSwap;
    const uint32_t sync = SyncInterval(config);
    const uint32_t flags =
        m_fTearingSupported && sync == 0 && !FIsExclusiveFullscreen(config) ? dxgi::kPresentAllowTearing : 0;
    const bool fD3D12 = FD3D12Driver();
    IQvD3D *pd3d = GetD3D();
    const uint32_t cNode = NodeCountOfDriver();
    if (fD3D12) {
        const int32_t previous = m_lastTestResult;
        const int32_t hr = m_pswap->Present(sync, dxgi::kPresentTest);
        m_lastTestResult = hr;
        if (hr == d3d12::kStatusOccluded) {
            m_fOccluded = true;
            if (hr != previous)
                LogChannel(kszChannel, "Window occluded. Skipping present");
            return true;
        }
        if (hr != d3d12::kOk) {
            if (hr != previous)
                LogChannel(kszChannel, "Present test failed with HRESULT 0x%08x", uint32_t(hr));
            if (pd3d)
                pd3d->HandleD3DError(0);
            return false;
        }
    } else {
        m_lastTestResult = 0;
    }
    if (fD3D12 && m_fOccluded && m_pswap->GetCurrentBackBufferIndex() % cNode == m_pacingIndex)
        m_fOccluded = false;
    if (m_fOccluded)
        return true;
    d3d12::CCommandQueue *pqueue =
        fD3D12 && pd3d ? pd3d->PCommandQueue(m_pswap->GetCurrentBackBufferIndex() % cNode) : nullptr;
    if (pqueue) {
        if (m_pacing.FStarted()) {
            pqueue->Wait(m_pacing.m_pFence, m_pacing.m_valueNext);
            m_pacing.Append(m_pacing.m_valueNext, m_pacingDelay);
            ++m_pacing.m_valueNext;
        }
        if (m_ppresentFence)
            pqueue->Wait(m_ppresentFence, m_presentValue);
    }
    IQvReflex *preflex = GetReflex();
    if (preflex)
        preflex->SetMarker(kReflexMarkerPresentStart, record.frameId);
    const int32_t previous = m_lastPresentResult;
    const int32_t hr = m_pswap->Present(sync, flags);
    if (preflex)
        preflex->SetMarker(kReflexMarkerPresentEnd, record.frameId);
    m_lastPresentResult = hr;
    if (m_ppresentFence && pqueue)
        pqueue->Signal(m_ppresentFence, ++m_presentValue);
    if (hr == d3d12::kOk)
        return true;
    if (hr == d3d12::kStatusOccluded && fD3D12) {
        m_fOccluded = true;
        return true;
    }
    if (hr != previous)
        LogChannel(kszChannel, "Present failed with HRESULT 0x%08x", uint32_t(hr));
    if (pd3d)
        pd3d->HandleD3DError(0);
    return false;
}

bool QvDXGIImpl::RecreateFactory()
{
    IQvApp *papp = GetApp();
    const SQvGraphicsConfig *pconfig = papp ? papp->PGraphicsConfig() : nullptr;
    if (FFactoryStale() && (!pconfig || pconfig->StereoMode != kStereoVendor) && NodeCountOfDriver() == 1) {
        LogChannel("QvAppImpl", "Recreating DXGI");
        Init();
        if (IQvMonitor *pmonitors = GetMonitor())
            pmonitors->Refresh(m_pfactory1);
        LogChannel("QvAppImpl", "Force swap chain recreate to use new DXGIFactory");
        if (papp && pconfig) {
            SQvGraphicsConfig copy = *pconfig;
            copy.forceRelayout = true;
            papp->ApplyGraphicsConfig(copy, true);
        }
    }
    return true;
}

void QvDXGIImpl::RefreshAdapterIds()
{
    IQvApp *papp = GetApp();
    const SQvGraphicsConfig *pconfig = papp ? papp->PGraphicsConfig() : nullptr;
    if (const d3d12::CAdapter *padapter = PAdapterOfMonitor(pconfig ? pconfig->Monitor : 0)) {
        m_vendorId = padapter->Desc().vendorId;
        m_deviceId = padapter->Desc().deviceId;
    }
}

} // namespace

QvColorSpaceRequest ColorSpaceRequest(const SQvGraphicsConfig &config)
{
    if (!config.HDR)
        return {};
    return {1, 2, 1, kMinLuminanceHdr10, config.HDRMaxNits, config.HDRMaxNits, kMaxFrameAverageHdr10};
}

int32_t VendorClassOf(uint32_t vendorId)
{
    switch (vendorId) {
    case 0x1002:
    case 0x1022:
        return kVendorClassAmd;
    case 0x10DE:
        return kVendorClassNvidia;
    case 0x8086:
        return kVendorClassIntel;
    default:
        return kVendorClassOther;
    }
}

bool FIsListedAmdDevice(uint32_t vendorId, uint32_t deviceId)
{
    if (VendorClassOf(vendorId) != kVendorClassAmd)
        return false;
    return std::any_of(std::begin(kaAmdListed), std::end(kaAmdListed),
                       [&](const uint16_t *range) { return deviceId >= range[0] && deviceId <= range[1]; });
}

uint32_t SwapChainBufferCount(const SQvGraphicsConfig &config, bool fSteamDeck, bool fD3D12, uint32_t cNode,
                              uint32_t cAmdGpu)
{
    uint32_t n = fSteamDeck ? kcBufferSteamDeck : kcBufferDefault;
    if (!fD3D12) {
        if (FIsExclusiveFullscreen(config)) {
            if (cAmdGpu > 1)
                n = kcBufferSteamDeck;
        } else if (!config.HDR) {
            n -= 1;
        }
    } else if (cNode > 1) {
        n = config.VSync == 0 ? cNode : n * cNode;
    }
    return n;
}

uint32_t SyncInterval(const SQvGraphicsConfig &config)
{
    if (config.ReflexMode < 2)
        return config.VSync;
    return config.VSync ? 1 : 0;
}

IQvDXGI *NewDXGI()
{
    return new QvDXGIImpl;
}

} // namespace qv
