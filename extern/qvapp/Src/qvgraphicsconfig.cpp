#include "extern/qvapp/Src/qvgraphicsconfig.h"

#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvd3d.h"
#include "extern/qvapp/Src/qvffx.h"
#include "extern/qvapp/Src/qvgamecallbacks.h"
#include "extern/qvapp/Src/qvgraphicscaps.h"
#include "extern/qvapp/Src/qvmonitor.h"
#include "extern/qvapp/Src/qvreflex.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsettings.h"
#include "extern/qvapp/Src/qvsteam.h"
#include "extern/qvapp/Src/qvupscaler.h"
#include "extern/standin/display/display.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <type_traits>

namespace qv {
namespace {

static_assert(std::is_standard_layout_v<SQvGraphicsConfig>, "the key table addresses fields by offset");

// The screen of this host when no display output can be asked: the headless display.
constexpr uint32_t kcxHeadlessScreen = 1920;
constexpr uint32_t kcyHeadlessScreen = 1080;

constexpr uint32_t kcyCappedResolution = 1200; // tallest default when the resolution is capped
constexpr float kdAspectSameRatio = 0.05f;
constexpr float kAspect16x9 = 1.7777778f;
constexpr float kNitsMaxLow = 200.0f;
constexpr float kNitsMaxHigh = 1500.0f;
constexpr uint32_t kFpsSteamDeck = 30;
constexpr float kMotionBlurSteamDeck = 0.5f;

#define QV_KEY(kind, field)                                                                                  \
    {                                                                                                        \
        kind, #field, offsetof(SQvGraphicsConfig, field), false                                              \
    }
constexpr SQvSettingKey kaKey[kcGraphicsConfigKey] = {
    QV_KEY(kSettingBool, Fullscreen),
    QV_KEY(kSettingBool, ExclusiveFullscreen),
    QV_KEY(kSettingUInt, Monitor),
    QV_KEY(kSettingInt, WindowLeft),
    QV_KEY(kSettingInt, WindowTop),
    QV_KEY(kSettingUInt, WindowWidth),
    QV_KEY(kSettingUInt, WindowHeight),
    QV_KEY(kSettingUInt, UserWindowWidth),
    QV_KEY(kSettingUInt, UserWindowHeight),
    QV_KEY(kSettingBool, WindowMaximized),
    QV_KEY(kSettingBool, MultiMonitorEnabled),
    QV_KEY(kSettingFloat, AspectRatio),
    QV_KEY(kSettingUInt, ForcedAspectRatio),
    QV_KEY(kSettingUInt, FullscreenWidth),
    QV_KEY(kSettingUInt, FullscreenHeight),
    QV_KEY(kSettingUInt, RefreshRate),
    QV_KEY(kSettingUInt, VSync),
    QV_KEY(kSettingFloat, FOVCorrection),
    QV_KEY(kSettingFloat, FilmGrainStrength),
    QV_KEY(kSettingFloat, Sharpness),
    QV_KEY(kSettingFloat, NormalizedGammaDecodingPower),
    QV_KEY(kSettingFloat, Contrast),
    QV_KEY(kSettingUInt, DynamicResolutionTargetFPS),
    QV_KEY(kSettingUInt, ReflexMode),
    QV_KEY(kSettingBool, DLSSG),
    QV_KEY(kSettingUInt, FrameGen),
    QV_KEY(kSettingUInt, TextureQuality),
    QV_KEY(kSettingUInt, TextureFiltering),
    QV_KEY(kSettingUInt, ShadowQuality),
    QV_KEY(kSettingUInt, DOFQuality),
    QV_KEY(kSettingFloat, MotionBlurScale),
    QV_KEY(kSettingUInt, AmbientOcclusionQuality),
    QV_KEY(kSettingBool, Bloom),
    QV_KEY(kSettingBool, Vignette),
    QV_KEY(kSettingBool, WaterCaustics),
    QV_KEY(kSettingUInt, LevelOfDetail),
    QV_KEY(kSettingUInt, TerrainDetail),
    QV_KEY(kSettingUInt, VolumetricFogQuality),
    QV_KEY(kSettingUInt, HairQuality),
    QV_KEY(kSettingBool, LensFlares),
    QV_KEY(kSettingBool, ScreenEffects),
    QV_KEY(kSettingUInt, ScreenSpaceReflections),
    QV_KEY(kSettingUInt, ScreenSpaceShadows),
    QV_KEY(kSettingUInt, AA),
    QV_KEY(kSettingUInt, ParticleLighting),
    QV_KEY(kSettingBool, AsyncCompute),
    QV_KEY(kSettingUInt, UpscaleMethod),
    QV_KEY(kSettingUInt, UpscaleQuality),
    QV_KEY(kSettingFloat, UpscaleSharpness),
    QV_KEY(kSettingBool, HDR),
    QV_KEY(kSettingBool, HDRPreferred),
    QV_KEY(kSettingFloat, HDRMaxNits),
    // A float kept as the unsigned integer of its bit pattern, so it survives both forms.
    QV_KEY(kSettingUInt, HDRPaperWhite),
    QV_KEY(kSettingUInt, ProcessWorkingSetSize),
};
#undef QV_KEY

constexpr uint32_t SQvGraphicsConfig::*kaPresetField[] = {
    &SQvGraphicsConfig::TextureQuality,          &SQvGraphicsConfig::TextureFiltering,
    &SQvGraphicsConfig::ShadowQuality,           &SQvGraphicsConfig::DOFQuality,
    &SQvGraphicsConfig::AmbientOcclusionQuality, &SQvGraphicsConfig::LevelOfDetail,
    &SQvGraphicsConfig::TerrainDetail,           &SQvGraphicsConfig::HairQuality,
    &SQvGraphicsConfig::ScreenSpaceReflections,  &SQvGraphicsConfig::ParticleLighting,
    &SQvGraphicsConfig::VolumetricFogQuality,    &SQvGraphicsConfig::ScreenSpaceShadows,
};
constexpr int kcPresetField = int(std::size(kaPresetField));

// Rows of the preset levels, in the order of kaPresetField.
constexpr uint32_t kaaPresetValue[kcPresetLevel][kcPresetField] = {
    {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 2, 2, 0, 0, 1, 0, 0, 0, 1},
    {1, 1, 1, 3, 2, 1, 1, 2, 1, 1, 1, 1}, {2, 2, 2, 4, 2, 2, 2, 3, 2, 2, 2, 2},
    {3, 3, 3, 5, 2, 3, 2, 4, 3, 3, 3, 3},
};

// The fields that the change comparison looks at.
auto ComparedFields(const SQvGraphicsConfig &c)
{
    return std::tie(c.Fullscreen, c.ExclusiveFullscreen, c.Monitor, c.WindowLeft, c.WindowTop, c.WindowWidth,
                    c.WindowHeight, c.UserWindowWidth, c.UserWindowHeight, c.WindowMaximized,
                    c.MultiMonitorEnabled, c.AspectRatio, c.ForcedAspectRatio, c.FullscreenWidth,
                    c.FullscreenHeight, c.RefreshRate, c.VSync, c.fReservedAfterVSync, c.FOVCorrection,
                    c.NormalizedGammaDecodingPower, c.Contrast, c.DynamicResolutionTargetFPS,
                    c.TextureQuality, c.TextureFiltering, c.ShadowQuality, c.DOFQuality,
                    c.AmbientOcclusionQuality, c.MotionBlurScale, c.FilmGrainStrength, c.Sharpness, c.Bloom,
                    c.Vignette, c.WaterCaustics, c.LevelOfDetail, c.TerrainDetail, c.HairQuality,
                    c.LensFlares, c.ScreenEffects, c.ScreenSpaceReflections, c.AA, c.VolumetricFogQuality,
                    c.ScreenSpaceShadows, c.fReservedEngineDefault, c.ParticleLighting,
                    c.fReservedAfterWorkingSetA, c.fReservedAfterWorkingSetB, c.AsyncCompute, c.UpscaleMethod,
                    c.UpscaleQuality, c.UpscaleSharpness, c.StereoMode, c.StereoSeparation, c.StereoPopout,
                    c.StereoNearSeparationMultiplier, c.fReservedBeforeHdr, c.HDR, c.HDRPreferred,
                    c.HDRMaxNits, c.HDRPaperWhite, c.forceRelayout, c.ReflexMode, c.FrameGen);
}

// The default resolution: monitor 0's largest mode, or a 16:9-like one at most 1200 lines tall
// when capping; the desktop size without modes.
void ChooseResolution(const SQvGraphicsCaps &caps, bool capResolution, SQvGraphicsConfig *pConfig,
                      uint32_t *pcx, uint32_t *pcy)
{
    *pcx = caps.cxScreen;
    *pcy = caps.cyScreen;
    pConfig->RefreshRate = 60;
    if (caps.aMonitor.empty())
        return;
    QvDisplayModeList monitor = caps.aMonitor[0];
    pConfig->RefreshRate = QvMonitorRefreshRate(&monitor);
    const std::vector<QvDisplayMode> modes = QvMonitorImpl::BuildModeList(monitor, true, false, true, 2);
    if (modes.empty())
        return;
    const QvDisplayMode &last = modes.back();
    *pcx = last.width;
    *pcy = last.height;
    if (!capResolution || last.height <= kcyCappedResolution || last.isGrid)
        return;
    const float aspectLast = float(last.width) / float(last.height);
    for (auto it = modes.rbegin(); it != modes.rend(); ++it) {
        if (it->height <= kcyCappedResolution &&
            std::fabs(float(it->width) / float(it->height) - aspectLast) <= kdAspectSameRatio) {
            *pcx = it->width;
            *pcy = it->height;
            return;
        }
    }
}

} // namespace

std::span<const SQvSettingKey> GraphicsConfigKeys()
{
    return kaKey;
}

SQvGraphicsCaps GatherGraphicsCaps()
{
    SQvGraphicsCaps caps;
    disp::PrimarySize(&caps.cxScreen, &caps.cyScreen);
    if (!caps.cxScreen || !caps.cyScreen) {
        caps.cxScreen = kcxHeadlessScreen;
        caps.cyScreen = kcyHeadlessScreen;
    }
    // The monitor service's list once it has enumerated; before that the outputs as the
    // window system reports them, and the screen alone on a machine without outputs.
    IQvMonitor *pmonitor = GetMonitor();
    const uint32_t cMonitor = pmonitor ? pmonitor->MonitorCount() : 0;
    for (uint32_t i = 0; i < cMonitor; ++i)
        caps.aMonitor.push_back(*pmonitor->PMonitor(i));
    if (caps.aMonitor.empty())
        caps.aMonitor = QvMonitorImpl::ReadDisplayOutputs();
    if (caps.aMonitor.empty())
        caps.aMonitor.push_back(QvMonitorImpl::MakePlaceholder(caps.cxScreen, caps.cyScreen));
    if (IQvSettings *psettings = GetSettings())
        caps.pTextureQuery = psettings->PTextureArchiveQuery();
    // The adapter probe's answer, and what the engine accepts.
    if (IQvD3D *pd3d = GetD3D())
        caps.fD3D12Supported = pd3d->FD3D12Supported();
    IQvApp *papp = GetApp();
    IQvGameCallbacks *pengine = papp ? papp->PEngineCallbacks() : nullptr;
    if (papp)
        caps.fAllowDrsVsync = papp->FAllowDrsVsync();
    if (pengine) {
        caps.fAllowD3D12 = pengine->FAllowGraphicsApi(kGraphicsApiD3D12);
        caps.fAllowD3D11 = pengine->FAllowGraphicsApi(kGraphicsApiD3D11);
    }
    if (IQvSteam *psteam = GetSteam())
        caps.fSteamDeck = psteam->FIsSteamDeck();
    if (IQvUpscaler *pupscaler = GetUpscaler())
        for (int32_t method = 1; method < int32_t(std::size(caps.afUpscaler)); ++method)
            caps.afUpscaler[method] = pupscaler->FIsSupported(method);
    if (IQvFfx *pffx = GetFfx())
        caps.fFsrFrameGenSupported = pffx->FIsFrameGenAvailable();
    if (IQvReflex *preflex = GetReflex()) {
        caps.fReflexSupported = preflex->FIsReflexSupported();
        caps.fDlssgSupported = preflex->FIsFrameGenSupported();
    }
    caps.gpuDefaults.level = caps.fSteamDeck ? kPresetDefault - 1 : kPresetDefault;
    if (pengine)
        pengine->GetGpuDefaults(&caps.gpuDefaults);
    return caps;
}

void BuildDisplayDefaultsFor(const SQvGraphicsCaps &caps, SQvGraphicsConfig *pConfig, int level,
                             bool capResolution, bool reduceEffects, uint32_t targetFps, uint32_t upscaler,
                             bool lowLatency)
{
    SQvGraphicsConfig &c = *pConfig;
    c = SQvGraphicsConfig{};
    uint32_t cx = 0;
    uint32_t cy = 0;
    ChooseResolution(caps, capResolution, &c, &cx, &cy);
    uint32_t cxWindow = 0;
    uint32_t cyWindow = 0;
    if (cy && float(cx) / float(cy) >= kAspect16x9) {
        cyWindow = cy * 3 / 4;
        cxWindow = cyWindow * 16 / 9;
    } else {
        cxWindow = cx * 3 / 4;
        cyWindow = cxWindow * 9 / 16;
    }
    c.WindowLeft = int32_t(cx - cxWindow) / 2;
    c.WindowTop = int32_t(cy - cyWindow) / 2;
    c.WindowWidth = c.UserWindowWidth = cxWindow;
    c.WindowHeight = c.UserWindowHeight = cyWindow;
    c.FullscreenWidth = cx;
    c.FullscreenHeight = cy;
    c.DynamicResolutionTargetFPS = targetFps;
    if (!caps.aMonitor.empty()) {
        QvDisplayModeList monitor = caps.aMonitor[0];
        c.DynamicResolutionTargetFPS = QvMonitorImpl::NearestFrameRateCap(&monitor, targetFps, 0, true);
        c.HDRMaxNits = std::fmin(std::fmax(monitor.maxLuminance, kNitsMaxLow), kNitsMaxHigh);
        if (monitor.hdrSupported && c.HDRPreferred)
            c.HDR = true;
    }
    c.UpscaleMethod = upscaler;
    c.UpscaleSharpness = upscaler == 1 ? 0.5f : 0.0f;
    c.ReflexMode = lowLatency ? 2 : 0;
    if (caps.fSteamDeck) {
        c.UpscaleMethod = kUpscaleFsr;
        c.DynamicResolutionTargetFPS = kFpsSteamDeck;
        c.MotionBlurScale = kMotionBlurSteamDeck;
    }
    ApplyPresetRow(level, &c);
    if (reduceEffects) {
        c.MotionBlurScale = 0.0f;
        c.Bloom = c.Vignette = c.WaterCaustics = c.LensFlares = c.ScreenEffects = false;
    }
}

void ApplyPlatformDisplayDefaultsFor(const SQvGraphicsCaps &caps, SQvGraphicsConfig *pConfig)
{
    const SQvGpuDefaults &g = caps.gpuDefaults;
    BuildDisplayDefaultsFor(caps, pConfig, g.level, g.capResolution, g.reduceEffects, g.targetFps, g.upscaler,
                            g.lowLatency);
}

uint32_t GetEffectiveRefreshRateFor(const SQvGraphicsCaps &caps, const SQvGraphicsConfig &config)
{
    if (FIsExclusiveFullscreen(config) || caps.aMonitor.empty())
        return config.RefreshRate;
    QvDisplayModeList monitor = caps.aMonitor[std::min<size_t>(config.Monitor, caps.aMonitor.size() - 1)];
    return QvMonitorRefreshRate(&monitor);
}

void InitGraphicsConfig(SQvGraphicsConfig *pConfig)
{
    pConfig->uReservedAfterReflex = 0;
    std::memset(pConfig->presentRecord, 0, sizeof(pConfig->presentRecord));
    ApplyPlatformDisplayDefaults(pConfig);
}

void ApplyPlatformDisplayDefaults(SQvGraphicsConfig *pConfig)
{
    ApplyPlatformDisplayDefaultsFor(GatherGraphicsCaps(), pConfig);
}

void BuildDisplayDefaults(SQvGraphicsConfig *pConfig, int level, bool capResolution, bool reduceEffects,
                          uint32_t targetFps, uint32_t upscaler, bool lowLatency)
{
    BuildDisplayDefaultsFor(GatherGraphicsCaps(), pConfig, level, capResolution, reduceEffects, targetFps,
                            upscaler, lowLatency);
}

uint32_t GetEffectiveRefreshRate(const SQvGraphicsConfig &config)
{
    return GetEffectiveRefreshRateFor(GatherGraphicsCaps(), config);
}

void ValidateGraphicsConfig(SQvGraphicsConfig *pOut, const SQvGraphicsConfig &in)
{
    ValidateGraphicsConfigFor(GatherGraphicsCaps(), GetLog(), pOut, in, nullptr);
}

void ApplyPresetRow(int level, SQvGraphicsConfig *pConfig)
{
    if (level < 0 || level >= kcPresetLevel)
        return;
    for (int i = 0; i < kcPresetField; ++i)
        pConfig->*kaPresetField[i] = kaaPresetValue[level][i];
}

void CopyPresetFields(const SQvGraphicsConfig &from, SQvGraphicsConfig *pTo)
{
    for (uint32_t SQvGraphicsConfig::*pField : kaPresetField)
        pTo->*pField = from.*pField;
}

bool FPresetFieldsEqual(const SQvGraphicsConfig &a, const SQvGraphicsConfig &b)
{
    return std::all_of(std::begin(kaPresetField), std::end(kaPresetField),
                       [&](uint32_t SQvGraphicsConfig::*pField) { return a.*pField == b.*pField; });
}

bool GraphicsConfigEquals(const SQvGraphicsConfig &a, const SQvGraphicsConfig &b)
{
    return ComparedFields(a) == ComparedFields(b);
}

} // namespace qv
