#include "extern/qvapp/Src/qvappimpl.h"
#include "extern/qvapp/Src/qvdisplayhandshake.h"
#include "extern/qvapp/Src/qvgamecallbacks.h"
#include "extern/qvapp/Src/qvgamewindow.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvrenderthread.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsettings.h"

// Applying graphics configurations: values the renderer takes at any moment apply at once;
// everything that touches the swap chain, the window or the display mode goes through a display
// change, a handshake between the main thread and the render side.
namespace qv {
namespace {

constexpr float kNitsMaxBlank = 600.0f;

// The configuration without the values the renderer takes at any moment.
SQvGraphicsConfig WithoutLiveValues(SQvGraphicsConfig c)
{
    c.FOVCorrection = c.NormalizedGammaDecodingPower = c.Contrast = c.MotionBlurScale = 0.0f;
    c.FilmGrainStrength = c.Sharpness = c.UpscaleSharpness = c.HDRPaperWhite = 0.0f;
    c.HDRMaxNits = kNitsMaxBlank;
    return c;
}

// What makes a change worth logging: more than live values, stereo parameters and position.
SQvGraphicsConfig WithoutMinorValues(SQvGraphicsConfig c)
{
    c = WithoutLiveValues(c);
    c.StereoSeparation = c.StereoPopout = c.StereoNearSeparationMultiplier = 0.0f;
    c.WindowLeft = c.WindowTop = 0;
    return c;
}

bool FMonitorSupportsHdr(uint32_t iMonitor)
{
    IQvMonitor *pmonitors = GetMonitor();
    const QvDisplayModeList *pmonitor = pmonitors ? pmonitors->PMonitor(iMonitor) : nullptr;
    return pmonitor && pmonitor->hdrSupported;
}

void StoreConfig(const SQvGraphicsConfig &config)
{
    if (IQvSettings *psettings = GetSettings())
        psettings->WriteDisplayRecord(config, false);
}

} // namespace

void QvAppImpl::ApplyGraphicsConfig(const SQvGraphicsConfig &config, bool fForce)
{
    SQvGraphicsConfig validated;
    ValidateGraphicsConfig(&validated, config);
    if (!fForce && GraphicsConfigEquals(validated, m_config))
        return;
    {
        // The render thread reads the requested configuration while it presents. The graphics
        // services hand their corrections from the render thread itself, while the poster of
        // its command holds the lock and waits: that thread owns the record then.
        std::unique_lock<std::mutex> guard(m_lockCommand, std::defer_lock);
        if (!FOnInternalRenderThread())
            guard.lock();
        m_requestedConfig = validated;
    }
    m_fCrashInfoDirty = true;
    if (fForce || !GraphicsConfigEquals(WithoutLiveValues(m_config), WithoutLiveValues(validated))) {
        m_fChangePending = true;
        return;
    }
    ApplyRequestedConfig(validated);
    if (m_pengine)
        m_pengine->OnDisplaySettingsApplied(m_config);
    StoreConfig(m_config);
}

bool QvAppImpl::EnforceDisplaySettings()
{
    if (!m_fChangePending || !m_pevDisplayBegin)
        return false;
    const SQvDisplayHandshake hs = {m_pevDisplayBegin.get(), m_pevDisplayRenderDone.get(),
                                    m_pevDisplayMainDone.get()};
    const SQvGraphicsConfig configOld = m_config;
    const SQvSwapChainState *pstate = PSwapChainState();
    StartDisplayChange(hs);
    if (m_pfnDisplayChangeMain)
        m_pfnDisplayChangeMain(&configOld, pstate);
    else if (m_fRenderWaitDecoupled)
        EnforceDisplaySettingsRender(true); // no GPU backend took the render side: run it here
    if (!FAwaitRenderSide(hs, kmsDisplayHandshakeTimeout)) {
        m_fChangePending = m_fChangeFromWindow = false;
        return false;
    }
    if (m_pfnDisplayChangeMainDone)
        m_pfnDisplayChangeMainDone(&configOld, pstate);
    if (m_fChangeFromWindow) {
        if (IQvGameWindow *pwindow = GetGameWindow())
            pwindow->PostStateRefresh();
        m_fChangeFromWindow = false;
    } else {
        StoreConfig(m_config);
    }
    LogChannel("QvApp", "Finished enforcing display settings");
    m_fChangePending = false;
    FinishDisplayChange(hs);
    if (m_pengine)
        m_pengine->OnDisplaySettingsApplied(m_config);
    return true;
}

void QvAppImpl::EnforceDisplaySettingsRender(bool fWait)
{
    if (!m_pevDisplayBegin)
        return;
    const SQvDisplayHandshake hs = {m_pevDisplayBegin.get(), m_pevDisplayRenderDone.get(),
                                    m_pevDisplayMainDone.get()};
    if (!FTakeDisplayChange(hs, fWait, kmsDisplayHandshakeTimeout))
        return;
    const SQvGraphicsConfig configOld = m_config;
    const SQvSwapChainState *pstate = PSwapChainState();
    ApplyRequestedConfig(m_requestedConfig);
    if (m_pfnDisplayChangeRender)
        m_pfnDisplayChangeRender(&configOld, pstate);
    LogChannel("QvApp (Render Thread)", "Finished enforcing display settings");
    FinishRenderSide(hs, !m_fRenderWaitDecoupled, kmsDisplayHandshakeTimeout);
}

void QvAppImpl::BeginSwapChainChange()
{
    if (m_pengine)
        m_pengine->OnSwapChainChangeBegin();
}

void QvAppImpl::EndSwapChainChange()
{
    if (m_pengine)
        m_pengine->OnSwapChainChangeEnd();
}

void QvAppImpl::RequestWindowDisplayChange(bool fExclusive, uint32_t stereoMode, bool fHdr)
{
    {
        std::lock_guard<std::mutex> guard(m_lockCommand);
        m_requestedConfig.ExclusiveFullscreen = fExclusive;
        m_requestedConfig.StereoMode = stereoMode;
        m_requestedConfig.HDR = fHdr;
    }
    m_fChangeFromWindow = true;
    m_fChangePending = true;
}

void QvAppImpl::SetWindowVisible(bool fVisible)
{
    IQvGameWindow *pwindow = GetGameWindow();
    if (!pwindow || pwindow->FIsVisible() == fVisible)
        return;
    if (FIsExclusiveFullscreen(m_config)) {
        SQvGraphicsConfig config = m_config;
        config.ExclusiveFullscreen = false;
        ApplyGraphicsConfig(config, false);
    }
    pwindow->UpdateState(m_config, fVisible);
}

bool QvAppImpl::ApplyRequestedConfig(const SQvGraphicsConfig &configIn)
{
    const SQvGraphicsConfig configNew = configIn; // may be the requested configuration itself
    m_fApplyingConfig = true;
    const SQvGraphicsConfig configOld = m_config;
    m_config = configNew;
    if (FMonitorSupportsHdr(m_config.Monitor) && m_config.HDRPreferred)
        m_config.HDR = true;
    m_config.forceRelayout = false;
    SendRenderCommand(kRenderCmdApplyConfig);
    IQvGameWindow *pwindow = GetGameWindow();
    const bool fResult = pwindow && pwindow->ApplyGraphicsConfigChange(configOld, m_config);
    // Mouse trails, the stereo driver and the latency service have no counterpart on this host.
    if (m_fFirstApply || !GraphicsConfigEquals(WithoutMinorValues(configOld), WithoutMinorValues(m_config))) {
        m_fFirstApply = false;
        LogChannel("Settings", "New display settings are:");
        LogGraphicsConfig(m_config);
        LogChannel("Settings", "End of settings.");
    }
    ApplyMaxFrameLatency();
    m_fApplyingConfig = false;
    return fResult;
}

} // namespace qv
