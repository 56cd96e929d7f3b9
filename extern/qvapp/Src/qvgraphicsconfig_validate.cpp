#include "extern/qvapp/Src/qvgraphicscaps.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvsettings.h"
#include "extern/qvapp/Src/qvupscaler.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace qv {
namespace {

constexpr char kszChannel[] = "Validate Settings";
constexpr char kszChannelDrs[] = "Validate settings";

constexpr uint32_t kVSyncMax = 4;
constexpr uint32_t kStereoSideBySide = 1;
constexpr uint32_t kStereoFrameSequential = 2;
constexpr uint32_t kStereoUnsupported = 3;
constexpr float kNitsPaperWhiteFloor = 200.0f; // paper white used as the floor of max nits
constexpr float kNitsMaxCeiling = 1500.0f;
constexpr float kNitsPaperWhiteCeiling = 1000.0f;
constexpr float kNitsPaperWhiteMin = 10.0f;
constexpr uint32_t kcxWindowMin = 256;
constexpr uint32_t kcyWindowMin = 192;
constexpr uint32_t kcxyWindowMax = 16383;
constexpr uint32_t kReflexMax = 4;
constexpr uint32_t kReflexLowLatency = 2;
constexpr int kKindExclusive = 1;
constexpr int kKindWindowed = 2;

const char *PszBool(bool f)
{
    return f ? "true" : "false";
}

// Corrects one record, writing each correction to the log.
class Validator
{
public:
    Validator(const SQvGraphicsCaps &caps, IQvLog *plog, const SQvGraphicsConfig &in)
        : m_caps(caps), m_plog(plog), m_in(in), c(in)
    {
        ApplyPlatformDisplayDefaultsFor(caps, &m_def);
    }

    void Run(QvDisplayMode *pDesktopMode);
    const SQvGraphicsConfig &Result() const { return c; }

private:
    void Note(const char *pszFormat, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, pszFormat);
        LogToV(m_plog, kszChannel, pszFormat, args);
        va_end(args);
    }

    // Clamps a value to [lo, hi], logging when it changes. A NaN (a damaged stored value) takes
    // the field's default.
    void ClampFloat(float SQvGraphicsConfig::*pField, float lo, float hi, const char *pszWhat)
    {
        float *pf = &(c.*pField);
        const float f = std::isnan(*pf) ? m_def.*pField : std::fmin(std::fmax(*pf, lo), hi);
        if (f != *pf || std::isnan(*pf)) {
            *pf = f;
            Note("%s", pszWhat);
        }
    }
    void Limit(uint32_t *pu, uint32_t max, const char *pszWhat)
    {
        if (*pu > max) {
            *pu = max;
            Note("%s", pszWhat);
        }
    }

    QvDisplayModeList *PMonitor();
    bool FExclusive() const { return FIsExclusiveFullscreen(c); }
    void DisableUnsupportedUpscaler();

    void Monitor();
    void GraphicsApi();
    void Stereo();
    void Hdr();
    void WindowSizes();
    void WindowVisibility();
    QvDisplayMode DisplayMode(bool *pfFound);
    void FrameGen();
    void Clamps();

    const SQvGraphicsCaps &m_caps;
    IQvLog *m_plog;
    const SQvGraphicsConfig &m_in;
    SQvGraphicsConfig c;
    SQvGraphicsConfig m_def;                                     // a fresh default record
    std::vector<QvDisplayModeList> m_aMonitor = m_caps.aMonitor; // refresh rates get cached
};

QvDisplayModeList *Validator::PMonitor()
{
    if (m_aMonitor.empty())
        return nullptr;
    return &m_aMonitor[std::min<size_t>(c.Monitor, m_aMonitor.size() - 1)];
}

void Validator::Monitor()
{
    if (c.Monitor >= m_aMonitor.size()) {
        c.Monitor = m_def.Monitor;
        Note("Selected monitor was invalid, using default monitor.");
    }
}

void Validator::GraphicsApi()
{
    const bool fD3D12 = m_caps.fD3D12Supported && m_caps.fAllowD3D12;
    c.DirectX12 = fD3D12 || !m_caps.fAllowD3D11;
    if (m_in.DirectX12 && !fD3D12)
        Note("DirectX12 has been disabled, it is not supported.");
    else if (!m_in.DirectX12 && c.DirectX12 && !m_caps.fAllowD3D11)
        Note("DirectX12 has been enabled, DirectX11 is not supported.");
}

void Validator::Stereo()
{
    if (c.StereoMode == kStereoUnsupported) {
        c.StereoMode = 0;
        return;
    }
    if (c.StereoMode != 0 && c.VSync != 1) {
        c.VSync = 1;
        Note("Vsync has been enabled for Stereoscopic 3D.");
    }
    if (c.StereoMode != kStereoFrameSequential)
        return;
    const QvDisplayModeList *pmonitor = PMonitor();
    if (c.DirectX12) {
        if (FExclusive()) {
            c.StereoMode = 0;
            Note("Stereoscopic 3D has been disabled because exclusive fullscreen was enabled (DX12).");
        }
    } else if (!FExclusive()) {
        c.StereoMode = 0;
        Note("Stereoscopic 3D has been disabled because exclusive fullscreen was not enabled.");
    } else if (!pmonitor || !pmonitor->stereoSupported) {
        c.StereoMode = 0;
        Note("Stereoscopic 3D has been disabled because no monitor that supports stereoscopic 3D could be "
             "found.");
    }
}

void Validator::Hdr()
{
    const QvDisplayModeList *pmonitor = PMonitor();
    if (c.HDR && !(pmonitor && pmonitor->hdrSupported)) {
        c.HDR = false;
        Note("HDR output has been disabled because the current monitor does not support HDR.");
        return;
    }
    if (c.HDR && !c.DirectX12) {
        c.HDR = false;
        Note("HDR output has been disabled because the game is running in DX11");
        return;
    }
    // A NaN read back from a damaged bit pattern takes the default.
    if (std::isnan(c.HDRMaxNits))
        c.HDRMaxNits = m_def.HDRMaxNits;
    if (std::isnan(c.HDRPaperWhite))
        c.HDRPaperWhite = m_def.HDRPaperWhite;
    c.HDRMaxNits =
        std::fmax(std::fmax(c.HDRPaperWhite, kNitsPaperWhiteFloor), std::fmin(c.HDRMaxNits, kNitsMaxCeiling));
    c.HDRPaperWhite = std::fmax(std::fmin(c.HDRPaperWhite, std::fmin(c.HDRMaxNits, kNitsPaperWhiteCeiling)),
                                kNitsPaperWhiteMin);
}

void Validator::WindowSizes()
{
    const struct
    {
        uint32_t *pu;
        uint32_t uDefault;
        uint32_t uMin;
        const char *pszWhat;
    } aSize[] = {
        {&c.WindowWidth, m_def.WindowWidth, kcxWindowMin,
         "The window width has been changed because it was outside of its valid range."},
        {&c.WindowHeight, m_def.WindowHeight, kcyWindowMin,
         "The window height has been changed because it was outside of its valid range."},
        {&c.UserWindowWidth, m_def.UserWindowWidth, kcxWindowMin,
         "The user window width has been changed because it was outside of its valid range."},
        {&c.UserWindowHeight, m_def.UserWindowHeight, kcyWindowMin,
         "The user window height has been changed because it was outside of its valid range."},
    };
    for (const auto &size : aSize) {
        if (*size.pu < size.uMin || *size.pu > kcxyWindowMax) {
            *size.pu = size.uDefault;
            Note("%s", size.pszWhat);
        }
    }
}

void Validator::WindowVisibility()
{
    const QvDisplayModeList *pmonitor = PMonitor();
    const int64_t cx =
        pmonitor ? int64_t(pmonitor->desktopRect.right) - pmonitor->desktopRect.left : m_caps.cxScreen;
    const int64_t cy =
        pmonitor ? int64_t(pmonitor->desktopRect.bottom) - pmonitor->desktopRect.top : m_caps.cyScreen;
    const int64_t left = c.WindowLeft;
    const int64_t top = c.WindowTop;
    const bool fVisible =
        left < cx && left + int64_t(c.WindowWidth) > 0 && top < cy && top + int64_t(c.WindowHeight) > 0;
    if (fVisible)
        return;
    c.Monitor = m_def.Monitor;
    c.WindowLeft = m_def.WindowLeft;
    c.WindowTop = m_def.WindowTop;
    c.WindowWidth = m_def.WindowWidth;
    c.WindowHeight = m_def.WindowHeight;
    c.UserWindowWidth = m_def.UserWindowWidth;
    c.UserWindowHeight = m_def.UserWindowHeight;
    Note("The window rect has been changed to its default because it was deemed invisible.");
}

// An upscaler this machine lacks is switched off.
void Validator::DisableUnsupportedUpscaler()
{
    static const char *const kapszWhat[] = {nullptr, "Disabling DLSS as it is not supported",
                                            "Disabling FSR as it is not supported",
                                            "Disabling XeSS as it is not supported"};
    if (c.UpscaleMethod >= kUpscaleDlss && c.UpscaleMethod <= kUpscaleXess &&
        !m_caps.afUpscaler[c.UpscaleMethod]) {
        Note("%s", kapszWhat[c.UpscaleMethod]);
        c.UpscaleMethod = kUpscaleNone;
    }
}

// Finds the display mode for the fullscreen fields, or the nearest one the monitor offers.
QvDisplayMode Validator::DisplayMode(bool *pfFound)
{
    QvDisplayModeList *pmonitor = PMonitor();
    const bool fExclusive = FExclusive();
    const bool fStereo = c.StereoMode == kStereoFrameSequential;
    const int useKind = fExclusive ? kKindExclusive : kKindWindowed;
    QvDisplayMode mode{};
    const uint32_t hz = fExclusive || !pmonitor ? c.RefreshRate : QvMonitorRefreshRate(pmonitor);
    *pfFound = pmonitor && QvMonitorImpl::FindMode(*pmonitor, &mode, c.FullscreenWidth, c.FullscreenHeight,
                                                   hz, fStereo, fExclusive, c.HDR);
    if (*pfFound)
        return mode;
    Note("The requested display mode (ResX:%u ResY:%u Hz:%u 3D:%u Exclusive: %s, HDR: %s) was not available, "
         "finding the best alternative... ",
         c.FullscreenWidth, c.FullscreenHeight, c.RefreshRate, c.StereoMode, PszBool(fExclusive),
         PszBool(c.HDR));
    Note("Attempting to find a display mode with a different refresh rate or not exclusive...");
    const QvDisplayModeList empty;
    const QvDisplayModeList &monitor = pmonitor ? *pmonitor : empty;
    std::vector<QvDisplayMode> modes = QvMonitorImpl::FilterModes(
        monitor, c.FullscreenWidth, c.FullscreenHeight, true, fStereo, useKind, c.HDR);
    if (modes.empty()) {
        Note("Attempting to find a display mode with a different resolution...");
        modes = QvMonitorImpl::BuildModeList(monitor, true, fStereo, true, useKind);
    }
    if (modes.empty() && fStereo) {
        Note("Attempting to find a display mode without stereoscopic 3D...");
        modes = QvMonitorImpl::BuildModeList(monitor, true, false, true, useKind);
    }
    if (modes.empty()) {
        Note("Could not find any display mode...");
        return mode;
    }
    mode = modes[size_t(QvMonitorImpl::NearestModeIndex(modes, c.FullscreenWidth, c.FullscreenHeight))];
    if (mode.exclusiveKind == kKindWindowed && c.ExclusiveFullscreen) {
        Note("Found mode doesn't support exclusive fullscreen. Disabling.");
        c.ExclusiveFullscreen = false;
    }
    c.FullscreenWidth = mode.width;
    c.FullscreenHeight = mode.height;
    c.RefreshRate = mode.refreshHz;
    c.StereoMode = mode.stereo ? kStereoFrameSequential : 0;
    c.HDR = mode.hdr;
    Note("Changed display mode. (ResX:%u ResY:%u Hz:%u 3D:%u HDR:%s)", c.FullscreenWidth, c.FullscreenHeight,
         c.RefreshRate, c.StereoMode, PszBool(c.HDR));
    *pfFound = true;
    return mode;
}

void Validator::FrameGen()
{
    if (c.DLSSG) {
        c.DLSSG = false;
        c.FrameGen = kFrameGenDlss;
    } else {
        Limit(&c.FrameGen, kFrameGenDlss, "Changed framegen method.");
    }
    if (c.FrameGen == kFrameGenFsr) {
        if (!m_caps.fFsrFrameGenSupported) {
            c.FrameGen = 0;
            Note("Disabled FSR framegen");
        } else if (c.VSync >= 2) {
            c.VSync = 1;
            Note("Disabled half/thrid/quarter refresh rate due to FSR frame gen");
        }
    } else if (c.FrameGen == kFrameGenDlss) {
        if (!m_caps.fDlssgSupported) {
            c.FrameGen = 0;
            Note("Disabled DLSSG as it is not supported");
            return;
        }
        if (c.ReflexMode < kReflexLowLatency) {
            c.ReflexMode = kReflexLowLatency;
            Note("Changed Nvidia reflex mode due to DLSSG");
        }
        if (m_caps.fAllowDrsVsync)
            return;
        if (c.VSync != 0) {
            c.VSync = 0;
            Note("Disabled vsync due to DLSSG");
        }
        if (c.DynamicResolutionTargetFPS != 0) {
            c.DynamicResolutionTargetFPS = 0;
            Note("Disabled dynamic resolution due to DLSSG");
        }
    }
}

void Validator::Clamps()
{
    Limit(&c.ForcedAspectRatio, 7, "Changed forced aspect ratio");
    if (c.AspectRatio < 0.0f || std::isnan(c.AspectRatio)) {
        c.AspectRatio = std::isnan(c.AspectRatio) ? m_def.AspectRatio : std::fabs(c.AspectRatio);
        Note("Changed aspect ratio.");
    }
    ClampFloat(&SQvGraphicsConfig::FOVCorrection, 0.75f, 1.25f, "Changed FOV.");
    ClampFloat(&SQvGraphicsConfig::FilmGrainStrength, 0.0f, 1.0f, "Changed film grain strength.");
    ClampFloat(&SQvGraphicsConfig::Sharpness, 0.0f, 1.0f, "Changed sharpness.");
    ClampFloat(&SQvGraphicsConfig::UpscaleSharpness, 0.0f, 1.0f, "Changed upscale sharpness.");
    ClampFloat(&SQvGraphicsConfig::NormalizedGammaDecodingPower, 0.0f, 1.0f, "Changed gamma.");
    ClampFloat(&SQvGraphicsConfig::Contrast, 0.0f, 1.0f, "Changed contrast.");
    Limit(&c.ShadowQuality, 4, "Changed shadow resolution.");
    Limit(&c.TextureFiltering, 4, "Changed texture filtering.");
    ClampFloat(&SQvGraphicsConfig::StereoSeparation, 0.0f, 0.3f, "Changed stereo separation.");
    ClampFloat(&SQvGraphicsConfig::StereoPopout, 0.0f, 16.0f, "Changed stereo popout.");
    ClampFloat(&SQvGraphicsConfig::StereoNearSeparationMultiplier, 0.0f, 1.0f,
               "Changed stereo near separation multiplier.");
    Limit(&c.LevelOfDetail, 3, "Changed level of detail.");
    Limit(&c.TerrainDetail, 2, "Changed terrain detail.");
    Limit(&c.VolumetricFogQuality, 4, "Changed volumetric fog quality.");
    Limit(&c.ScreenSpaceShadows, 3, "Changed Screen Space Shadows quality.");
    Limit(&c.HairQuality, 4, "Changed hair quality.");
    Limit(&c.ScreenSpaceReflections, 3, "Changed screen space reflection quality.");
    Limit(&c.ParticleLighting, 3, "Changed VFX Quality.");
}

void Validator::Run(QvDisplayMode *pDesktopMode)
{
    Monitor();
    GraphicsApi();
    if (!c.Fullscreen)
        c.ExclusiveFullscreen = false;
    if (c.VSync > kVSyncMax) {
        c.VSync = 1;
        Note("Reset VSync mode.");
    }
    Stereo();
    Hdr();
    WindowSizes();
    WindowVisibility();
    DisableUnsupportedUpscaler();

    bool fFound = false;
    const QvDisplayMode mode = DisplayMode(&fFound);
    c.MultiMonitorEnabled = fFound && mode.isGrid != 0;

    Limit(&c.ReflexMode, kReflexMax, "Changed Nvidia reflex mode");
    if (c.ReflexMode > 1 && !m_caps.fReflexSupported) {
        c.ReflexMode = 0;
        Note("Changed Nvidia reflex mode due to it not being supported");
    }
    // A method clamped into range is checked for support like any other.
    Limit(&c.UpscaleMethod, kUpscaleXess, "Changed upscale method.");
    DisableUnsupportedUpscaler();
    Limit(&c.AA, kAaXess, "Changed AA quality.");
    if (c.AA == kAaDlaa && !m_caps.afUpscaler[kUpscaleDlss]) {
        c.AA = kAaTaa;
        Note("Disabling DLAA as it is not supported");
    }
    if (c.AA == kAaXess && !m_caps.afUpscaler[kUpscaleXess]) {
        c.AA = kAaTaa;
        Note("Disabling XeAA as it is not supported");
    }
    FrameGen();
    Limit(&c.UpscaleMethod, kUpscaleXess, "Changed upscale method.");
    const bool fDlssOrFsr = c.UpscaleMethod == kUpscaleDlss || c.UpscaleMethod == kUpscaleFsr;
    Limit(&c.UpscaleQuality, fDlssOrFsr ? 3 : 5, "Changed upscale quality.");

    if (QvDisplayModeList *pmonitor = PMonitor()) {
        const uint32_t fps = QvMonitorImpl::NearestFrameRateCap(pmonitor, c.DynamicResolutionTargetFPS,
                                                                FExclusive() ? c.RefreshRate : 0, true);
        if (fps != c.DynamicResolutionTargetFPS) {
            c.DynamicResolutionTargetFPS = fps;
            if (m_plog)
                m_plog->Log(kszChannelDrs, "Changed dynamic resolution FPS target");
        }
    }

    QvDisplayMode desktop{};
    const bool fDesktop =
        !m_aMonitor.empty() &&
        QvMonitorImpl::FindMode(m_aMonitor[0], &desktop, m_caps.cxScreen, m_caps.cyScreen, c.RefreshRate,
                                c.StereoMode == kStereoFrameSequential, FExclusive(), c.HDR);
    if (!fDesktop) {
        Note("No valid display mode could be found for the desktop.");
        desktop = mode;
    }
    if (pDesktopMode)
        *pDesktopMode = desktop;

    Clamps();
    if (!c.Fullscreen && c.StereoMode == kStereoSideBySide) {
        c.StereoMode = 0;
        Note("Disabling side-by-side stereoscopic 3d mode, we're running in windowed mode.");
    }
    if (c.TextureQuality == 3 && m_caps.pTextureQuery && !m_caps.pTextureQuery->FIsInstalled()) {
        c.TextureQuality = 2;
        Note("Changing texture quality from very high to high due to non-installed archive stream.");
    }
    const float motionBlur = c.MotionBlurScale;
    c.MotionBlurScale =
        std::isnan(motionBlur) ? m_def.MotionBlurScale : std::fmin(std::fmax(motionBlur, 0.0f), 1.0f);
}

} // namespace

void ValidateGraphicsConfigFor(const SQvGraphicsCaps &caps, IQvLog *plog, SQvGraphicsConfig *pOut,
                               const SQvGraphicsConfig &in, QvDisplayMode *pDesktopMode)
{
    Validator validator(caps, plog, in);
    validator.Run(pDesktopMode);
    *pOut = validator.Result();
}

} // namespace qv
