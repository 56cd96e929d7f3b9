#include "extern/qvapp/Src/qvswapchain.h"

#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvd3d.h"
#include "extern/qvapp/Src/qvdxgi.h"
#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvmonitor.h"
#include "extern/qvapp/Src/qvreflex.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvupscaler.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace qv {
namespace {

constexpr char kszChannel[] = "SwapChain";
constexpr char kszChannelImpl[] = "QvSwapChainImpl";
constexpr float kGammaScale = 1.0f;
constexpr bool kfVrWindow = true; // the VR window flag has no setting and stays set
constexpr float kVrAspectTall = 0.9f;
constexpr float kVrFitHeight = 0.5555556f;
constexpr float kVrFitWidth = 1.1111112f;
constexpr float kVrFitPillar = 0.45f;
constexpr float kaBlack[4] = {0, 0, 0, 1};

uint32_t TickMs()
{
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

const SQvGraphicsConfig *PCurrentConfig()
{
    IQvApp *papp = GetApp();
    return papp ? papp->PGraphicsConfig() : nullptr;
}

const QvDisplayModeList *PMonitorOf(const SQvGraphicsConfig &c)
{
    IQvMonitor *pmonitors = GetMonitor();
    return pmonitors ? pmonitors->PMonitor(c.Monitor) : nullptr;
}

class QvSwapChainImpl final : public IQvSwapChain
{
public:
    QvSwapChainImpl();
    ~QvSwapChainImpl() override;
    bool Init(bool fDebug) override;
    bool FIsInitialized() override { return m_fInitialized; }
    bool Create(const SQvGraphicsConfig &config) override;
    bool Recreate(const SQvGraphicsConfig &config) override;
    void Destroy() override;
    bool FIsCreated() override { return m_fCreated; }
    bool ApplyConfig(const SQvGraphicsConfig &config) override;
    void SetLetterboxFade(bool fFadeIn, float seconds, float minAspect, float maxAspect) override;
    void SetSideDisplayFade(bool fFadeIn, float seconds) override;
    void BeginFrame(bool fVrSplit, bool fSkipFade) override;
    void BeginEye(uint32_t eye, bool fFullFrame, bool fVrSplit, bool fBackBufferFlag, bool fSkipScene,
                  bool fSkipFade) override;
    bool Present(const void *pvPresentRecord) override;
    bool WaitForGpu() override
    {
        IQvD3D *pd3d = GetD3D();
        return pd3d && pd3d->WaitForGpuIdle();
    }
    int32_t GraphicsApiKind() override;
    uint32_t TileCount() override { return uint32_t(m_layout.sourceTiles.size()); }
    uint32_t PrimaryTileIndex() override { return m_layout.primaryTile; }
    const QvSurfaceRect *POutputSize() override { return &m_layout.outputSize; }
    const QvSurfaceRect *PSourceTile(uint32_t i) override { return &m_layout.sourceTiles[i]; }
    const QvSurfaceRect *PDisplayTile(uint32_t i) override { return &m_layout.displayTiles[i]; }
    const QvSurfaceRect *PBackBufferSize() override { return &m_layout.backBuffer; }
    const QvSurfaceRect *PDisplayViewport() override { return &m_layout.displayViewport; }
    const QvSurfaceRect *PRenderSize() override { return &m_layout.renderSize; }
    const SQvGraphicsConfig &Applied() override { return m_applied; }
    float FadeAlpha() override { return m_alpha; }

private:
    bool ComputeSizes(const SQvGraphicsConfig &c);
    bool CreateTargets(const SQvGraphicsConfig &c);
    void ApplyGamma(const SQvGraphicsConfig &c);
    void FillBlack(float x, float y, float w, float h, const float color[4]);
    void FadeOverlay(float W, float H, float x, float y, float w, float h);
    void StartFade(bool fFadeIn, float seconds, bool fBarsOff);

    bool m_fInitialized = false;
    bool m_fDebug = false;
    bool m_fCreated = false;
    SQvGraphicsConfig m_applied;
    QvSurfaceLayout m_layout;
    uint32_t m_lastTick;
    bool m_fFadeIn = false;
    bool m_fBarsOff = false;
    float m_barMinAspect = 0.0f;
    float m_barMaxAspect = 0.0f;
    float m_alpha = 0.0f;
    float m_rate = 0.0f; // alpha per second
};

QvSwapChainImpl::QvSwapChainImpl() : m_lastTick(TickMs())
{
    InitGraphicsConfig(&m_applied);
    m_layout.sourceTiles.reserve(1);
    m_layout.displayTiles.reserve(1);
}

QvSwapChainImpl::~QvSwapChainImpl()
{
    if (m_fInitialized) {
        if (IQvDXGI *pdxgi = GetDXGI())
            pdxgi->DestroySwapChain();
        m_fCreated = false;
    }
    LogChannel(kszChannel, "Destroyed.");
    LogChannel(kszChannel, "Released.");
    m_fInitialized = false;
}

bool QvSwapChainImpl::Init(bool fDebug)
{
    LogChannel(kszChannel, "Initializing...");
    m_fDebug = fDebug;
    IQvDXGI *pdxgi = GetDXGI();
    IQvMonitor *pmonitors = GetMonitor();
    if (pdxgi && pdxgi->Init() && pmonitors && pmonitors->Init(pdxgi->PFactory1())) {
        LogChannel(kszChannel, "Successfully initialized.");
        m_fInitialized = true;
        return true;
    }
    LogChannel(kszChannel, "Error occurred during initialization.");
    return false;
}

bool QvSwapChainImpl::ComputeSizes(const SQvGraphicsConfig &c)
{
    const QvDisplayModeList *pmonitor = PMonitorOf(c);
    QvDisplayModeList placeholder;
    const uint32_t cxOld = m_layout.backBuffer.width, cyOld = m_layout.backBuffer.height;
    const uint32_t cxOutOld = m_layout.outputSize.width, cyOutOld = m_layout.outputSize.height;
    ComputeSurfaceLayout(c, pmonitor ? *pmonitor : placeholder, &m_layout);
    LogChannel(kszChannelImpl, "Swapchain native backbuffer (windows) resolution: %dx%d",
               int(m_layout.backBuffer.width), int(m_layout.backBuffer.height));
    return cxOld != m_layout.backBuffer.width || cyOld != m_layout.backBuffer.height ||
           cxOutOld != m_layout.outputSize.width || cyOutOld != m_layout.outputSize.height;
}

bool QvSwapChainImpl::CreateTargets(const SQvGraphicsConfig &c)
{
    IQvD3D *pd3d = GetD3D();
    IQvDXGI *pdxgi = GetDXGI();
    return pd3d && pdxgi && pd3d->CreateBackBufferTargets(pdxgi->PSwapChain(), m_layout.outputSize, c);
}

void QvSwapChainImpl::ApplyGamma(const SQvGraphicsConfig &c)
{
    // The frame-interpolation service is absent: the Direct3D driver applies gamma.
    if (IQvD3D *pd3d = GetD3D())
        pd3d->SetGamma(true, kGammaScale, GammaExponent(c.NormalizedGammaDecodingPower));
}

bool QvSwapChainImpl::Create(const SQvGraphicsConfig &config)
{
    LogChannel(kszChannel, "Creating...");
    const bool fExclusiveChanged = FIsExclusiveFullscreen(m_applied) != FIsExclusiveFullscreen(config);
    SQvGraphicsConfig n = config;
    if (FIsExclusiveFullscreen(n)) {
        n.WindowWidth = n.FullscreenWidth;
        n.WindowHeight = n.FullscreenHeight;
    }
    const SQvGraphicsConfig *pcurrent = PCurrentConfig();
    const QvDisplayModeList *pmonitor = PMonitorOf(n);
    if (pmonitor && pmonitor->hdrSupported && pcurrent && pcurrent->HDRPreferred)
        n.HDR = true;
    ComputeSizes(n);
    IQvD3D *pd3d = GetD3D();
    IQvDXGI *pdxgi = GetDXGI();
    const bool fD3D12 = pd3d && pd3d->ApiKind() == kApiLevelD3D12;
    d3d12::CCommandQueue *pqueue = fD3D12 ? pd3d->PCommandQueue(0) : nullptr;
    bool fOk = pdxgi && pdxgi->CreateSwapChain(m_layout.backBuffer, n, pqueue);
    if (fOk && fExclusiveChanged)
        pdxgi->SetExclusiveFullscreen(n, m_layout.backBuffer);
    if (fOk)
        fOk = CreateTargets(n);
    if (fOk) {
        ApplyGamma(n);
        m_applied = n;
        LogChannel(kszChannel, "Successfully created.");
    } else {
        LogChannel(kszChannel, "Error occurred during creation. Attempting to recreate with old settings");
        if (pd3d)
            pd3d->ReleaseBackBufferTargets();
        if (pdxgi)
            pdxgi->DestroySwapChain();
        ComputeSizes(m_applied);
        const bool fRetry = pdxgi && pdxgi->CreateSwapChain(m_layout.backBuffer, m_applied, pqueue) &&
                            CreateTargets(m_applied);
        if (fRetry)
            ApplyGamma(m_applied);
        else
            LogChannel(kszChannel, "Error occurred during creation with old settings.");
    }
    m_fCreated = fOk;
    ApplyConfig(config);
    return fOk;
}

bool QvSwapChainImpl::Recreate(const SQvGraphicsConfig &config)
{
    LogChannel(kszChannel, "Recreating swapchain...");
    IQvApp *papp = GetApp();
    if (papp)
        papp->BeginSwapChainChange();
    if (IQvD3D *pd3d = GetD3D())
        pd3d->WaitForGpuIdle();
    Destroy();
    const SQvGraphicsConfig copy = config; // Create may replace the record the argument points at
    const bool fOk = Create(copy);
    LogChannel(kszChannel, fOk ? "Successfully recreated." : "Error occurred during recreation.");
    if (papp)
        papp->EndSwapChainChange();
    return fOk;
}

void QvSwapChainImpl::Destroy()
{
    if (m_fInitialized) {
        if (IQvD3D *pd3d = GetD3D())
            pd3d->ReleaseBackBufferTargets();
        if (IQvDXGI *pdxgi = GetDXGI())
            pdxgi->DestroySwapChain();
        m_fCreated = false;
    }
    LogChannel(kszChannel, "Destroyed.");
}

bool QvSwapChainImpl::ApplyConfig(const SQvGraphicsConfig &cIn)
{
    // A copy: the argument may be the application's requested record, which a correction handed
    // back from here replaces.
    const SQvGraphicsConfig c = cIn;
    const SQvGraphicsConfig &a = m_applied;
    bool fRecreate = false;
    bool fResize = false;
    const auto trigger = [&](bool fTest, bool *pf, const char *pszMessage) {
        if (!fTest)
            return;
        *pf = true;
        if (pszMessage)
            LogChannel(kszChannelImpl, "%s", pszMessage);
    };
    const bool fExclusiveOld = FIsExclusiveFullscreen(a);
    const bool fExclusiveNew = FIsExclusiveFullscreen(c);
    trigger(fExclusiveOld && fExclusiveNew && a.Monitor != c.Monitor, &fRecreate,
            "Monitor change caused swapchain recreate");
    const bool fVendorChanged = (a.StereoMode == kStereoVendor) != (c.StereoMode == kStereoVendor);
    trigger(fVendorChanged, &fRecreate, "Vendor specific 3D change caused swapchain recreate");
    trigger(!fVendorChanged && a.StereoMode != c.StereoMode, &fResize, nullptr);
    trigger((a.StereoMode == kStereoVr) != (c.StereoMode == kStereoVr), &fRecreate,
            "VR change caused swapchain recreate");
    trigger(a.RefreshRate != c.RefreshRate, &fResize, nullptr);
    if (fExclusiveOld != fExclusiveNew) {
        fResize = true;
        LogChannel(kszChannelImpl, "Exclusive fullscreen change caused swapchain resize: %s to %s",
                   fExclusiveOld ? "exclusive" : "non", fExclusiveNew ? "exclusive" : "non");
    }
    trigger(c.forceRelayout && c.ExclusiveFullscreen, &fResize, "Force swapchain resize");
    trigger(c.forceRelayout && !c.ExclusiveFullscreen, &fRecreate, "Force swapchain recreate");
    trigger((a.FrameGen == kFrameGenFsr) != (c.FrameGen == kFrameGenFsr), &fRecreate,
            "Swapchain recreation caused by enabling/disabling FSR frame generation");
    trigger((a.FrameGen == kFrameGenDlss) != (c.FrameGen == kFrameGenDlss), &fRecreate,
            "Swapchain recreation caused by enabling/disabling DLSSG");
    trigger(a.ForcedAspectRatio != c.ForcedAspectRatio, &fResize, nullptr);
    trigger(a.UpscaleMethod != c.UpscaleMethod || a.UpscaleQuality != c.UpscaleQuality ||
                a.DynamicResolutionTargetFPS != c.DynamicResolutionTargetFPS ||
                UpscalerOfAAMode(int32_t(a.AA)) != UpscalerOfAAMode(int32_t(c.AA)),
            &fResize, nullptr);
    const QvDisplayModeList *pmonitor = PMonitorOf(c);
    const SQvGraphicsConfig *pcurrent = PCurrentConfig();
    const bool fHdrActive = pmonitor && pmonitor->hdrSupported && pcurrent && pcurrent->HDRPreferred;
    const bool fWanted = fHdrActive || c.HDR;
    trigger(fWanted != a.HDR || (fWanted && a.Monitor != c.Monitor), &fRecreate,
            "HDR change caused swapchain recreate");
    if (ComputeSizes(c))
        fResize = true;

    IQvD3D *pd3d = GetD3D();
    IQvDXGI *pdxgi = GetDXGI();
    bool fResult = true;
    if (fRecreate || fResize) {
        if (pd3d) {
            pd3d->WaitForGpuIdle();
            pd3d->ReleaseBackBufferTargets();
        }
        if (fRecreate) {
            m_applied = c;
            m_applied.HDR = fHdrActive;
            m_applied.forceRelayout = false;
            Recreate(m_applied);
        } else {
            IQvApp *papp = GetApp();
            if (papp)
                papp->BeginSwapChainChange();
            fResult = pdxgi && pdxgi->Resize(m_layout.backBuffer, c) && CreateTargets(c);
            if (papp)
                papp->EndSwapChainChange();
        }
    }
    // The application applies the window style of the new mode itself when it applies the
    // configuration (this runs while it waits for the render thread).
    if (fExclusiveOld != fExclusiveNew && pd3d && !pd3d->FIsD3D12() && pdxgi)
        pdxgi->SetExclusiveFullscreen(c, m_layout.backBuffer);
    if (c.NormalizedGammaDecodingPower != a.NormalizedGammaDecodingPower)
        ApplyGamma(c);
    if (c.HDRMaxNits != a.HDRMaxNits && pdxgi)
        pdxgi->SetColorSpace(ColorSpaceRequest(c));
    if (c.ReflexMode != a.ReflexMode || c.Monitor != a.Monitor || c.VSync != a.VSync ||
        c.RefreshRate != a.RefreshRate || fExclusiveOld != fExclusiveNew)
        if (IQvReflex *preflex = GetReflex())
            preflex->ApplyConfig(c);
    if (fResult) {
        const bool fHdr = fHdrActive;
        m_applied = c;
        m_applied.HDR = fHdr;
        m_applied.forceRelayout = false;
        return true;
    }
    LogChannel(kszChannelImpl, "Swapchain resize failed, attempting to revert to old settings");
    ComputeSizes(m_applied);
    if (pd3d)
        pd3d->ReleaseBackBufferTargets();
    const bool fReverted = CreateTargets(m_applied);
    if (!fReverted)
        LogChannel(kszChannelImpl, "Swapchain revert to old settings failed");
    return fReverted;
}

void QvSwapChainImpl::SetLetterboxFade(bool fFadeIn, float seconds, float minAspect, float maxAspect)
{
    if (fFadeIn) {
        m_barMinAspect = minAspect;
        m_barMaxAspect = maxAspect;
    }
    StartFade(fFadeIn, seconds, false);
}

void QvSwapChainImpl::SetSideDisplayFade(bool fFadeIn, float seconds)
{
    StartFade(fFadeIn, seconds, true);
}

void QvSwapChainImpl::StartFade(bool fFadeIn, float seconds, bool fBarsOff)
{
    m_fFadeIn = fFadeIn;
    m_fBarsOff = fBarsOff;
    if (seconds > 0.0f) {
        m_rate = 1.0f / seconds;
    } else {
        // No duration: the overlay jumps to its end and holds there.
        m_alpha = fFadeIn ? 1.0f : 0.0f;
        m_rate = 0.0f;
    }
}

void QvSwapChainImpl::BeginFrame(bool fVrSplit, bool fSkipFade)
{
    BeginEye(0, false, fVrSplit, false, false, fSkipFade);
    IQvApp *papp = GetApp();
    if (papp && papp->FStereoEnabled())
        BeginEye(1, false, fVrSplit, false, false, fSkipFade);
}

void QvSwapChainImpl::FillBlack(float x, float y, float w, float h, const float color[4])
{
    if (w > 0.0f && h > 0.0f)
        if (IQvD3D *pd3d = GetD3D())
            pd3d->DrawRect(x, y, w, h, color, false, false);
}

void QvSwapChainImpl::BeginEye(uint32_t eye, bool fFullFrame, bool fVrSplit, bool fBackBufferFlag,
                               bool fSkipScene, bool fSkipFade)
{
    IQvD3D *pd3d = GetD3D();
    IQvApp *papp = GetApp();
    if (!pd3d)
        return;
    const bool fStereoOut = papp && papp->FStereoEnabled();
    const uint32_t stereo = m_applied.StereoMode;
    const float W = float(m_layout.backBuffer.width);
    const float H = float(m_layout.backBuffer.height);
    float x = float(m_layout.displayViewport.x), y = float(m_layout.displayViewport.y);
    float w = float(m_layout.displayViewport.width), h = float(m_layout.displayViewport.height);
    if (stereo == kStereoVr && !fFullFrame) {
        x = y = 0;
        w = W;
        h = H;
    }
    if (eye == 0)
        pd3d->BeginBackBuffer(fBackBufferFlag);
    const auto bars = [&] {
        FillBlack(0, 0, x, H, kaBlack);
        FillBlack(x + w, 0, W - (x + w), H, kaBlack);
        FillBlack(x, 0, w, y, kaBlack);
        FillBlack(x, y + h, w, H - (y + h), kaBlack);
    };
    if (fFullFrame) {
        pd3d->SetSecondImage(eye != 0);
        pd3d->SetViewportTop(0);
        pd3d->DrawGameImage(0, 0, float(m_layout.outputSize.width), float(m_layout.outputSize.height), true);
    } else if (stereo == kStereoVr && !kfVrWindow) {
        FillBlack(x, y, w, h, kaBlack);
    } else if (stereo == kStereoVr && !fVrSplit) {
        if (eye == 1) {
            const float r = h > 0 ? w / h : 1.0f;
            if (r < kVrAspectTall) {
                y = (0.5f - r * kVrFitHeight) * h;
                h = w * kVrFitWidth;
            } else {
                x = (0.5f - kVrFitPillar / r) * w;
                w = h * kVrAspectTall;
            }
            pd3d->DrawGameImage(x, y, w, h, false);
            bars();
        }
    } else if (stereo == kStereoSideBySide || (stereo == kStereoVr && fVrSplit)) {
        pd3d->SetSecondImage(eye != 0);
        pd3d->SetViewportTop(0);
        pd3d->DrawGameImage(eye == 0 ? x : x + w * 0.5f, y, w * 0.5f, h, false);
    } else {
        pd3d->SetViewportTop(0);
        pd3d->SetSecondImage(eye != 0);
        if (!fSkipScene)
            pd3d->DrawGameImage(x, y, w, h, false);
        bars();
        if (!fSkipFade)
            FadeOverlay(W, H, x, y, w, h);
    }
    if (eye == 1 || !fStereoOut)
        pd3d->EndBackBuffer(fBackBufferFlag);
}

void QvSwapChainImpl::FadeOverlay(float W, float H, float x, float y, float w, float h)
{
    const uint32_t now = TickMs();
    const float d = float(now - m_lastTick) * m_rate * 0.001f;
    m_lastTick = now;
    m_alpha = m_fFadeIn ? std::min(m_alpha + d, 1.0f) : std::max(m_alpha - d, 0.0f);
    if (m_alpha == 0.0f)
        return;
    const float color[4] = {0, 0, 0, m_alpha};
    if (!m_fBarsOff) {
        const float a = m_layout.displayViewport.aspect;
        if (a < m_barMinAspect) {
            const float b = ((1 - a / m_barMinAspect) * h + 1) * 0.5f;
            FillBlack(0, 0, W, y + b, color);
            FillBlack(0, y + h - b, W, H, color);
        } else if (a > m_barMaxAspect) {
            const float b = ((1 - m_barMaxAspect / a) * w + 1) * 0.5f;
            FillBlack(0, 0, x + b, H, color);
            FillBlack(x + w - b, 0, W, H, color);
        }
    }
    for (uint32_t i = 0; i < m_layout.displayTiles.size(); ++i) {
        if (i == m_layout.primaryTile)
            continue;
        const QvSurfaceRect &tile = m_layout.displayTiles[i];
        FillBlack(float(tile.x), float(tile.y), float(tile.width), float(tile.height), color);
    }
}

bool QvSwapChainImpl::Present(const void *pvPresentRecord)
{
    QvPresentRecord record;
    std::memcpy(&record, pvPresentRecord, sizeof(record));
    IQvDXGI *pdxgi = GetDXGI();
    return pdxgi && pdxgi->Present(record);
}

int32_t QvSwapChainImpl::GraphicsApiKind()
{
    IQvD3D *pd3d = GetD3D();
    return pd3d && pd3d->FIsD3D12() ? kGraphicsApiKindD3D12 : kGraphicsApiKindD3D11;
}

} // namespace

IQvSwapChain *NewSwapChain()
{
    return new QvSwapChainImpl;
}

} // namespace qv
