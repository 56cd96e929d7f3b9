#include "extern/qvapp/Src/qvappimpl.h"
#include "extern/qvapp/Src/qvd3d.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"

#include <span>

// The configuration as the log shows it.
namespace qv {
namespace {

constexpr char kszChannel[] = "Settings";
constexpr char kszBanner[] = "**************************************************Display + Graphics "
                             "Settings**************************************************";

constexpr const char *kaszVSync[] = {"Off", "On", "Half refresh rate", "One-Third refresh rate",
                                     "Quarter refresh rate"};
constexpr const char *kaszReflex[] = {"Off", "Off with latency markers", "Low Latency",
                                      "Low Latency with Boost", "Low Latency with Boost and Markers"};
constexpr const char *kaszFrameGen[] = {"None", "FSR", "DLSSG"};
constexpr const char *kaszAA[] = {"Off", "SMAA", "SMAAT2x", "TAA", "DLAA", "FSR", "XeAA"};
constexpr const char *kaszUpscaleMethod[] = {"None", "DLSS", "FSR", "XeSS"};
constexpr const char *kaszUpscaleQuality[] = {"Ultra Performance", "Performance",   "Balanced",
                                              "Quality",           "Ultra Quality", "Ultra Quality Plus"};
constexpr const char *kaszTextureQuality[] = {"Low", "Medium", "High", "Ultra"};
constexpr const char *kaszTextureFiltering[] = {"Trilinear", "Anisotropic2x", "Anisotropic4x",
                                                "Anisotropic8x", "Anisotropic16x"};
constexpr const char *kaszShadowQuality[] = {"Low", "Medium", "High", "VeryHigh", "Ultra"};
constexpr const char *kaszDOFQuality[] = {"Off", "VeryLow", "Low", "Medium", "High", "VeryHigh"};
constexpr const char *kaszLevelOfDetail[] = {"Low", "Medium", "High", "VeryHigh"};
constexpr const char *kaszTerrainDetail[] = {"Low", "Medium", "High"};
constexpr const char *kaszHairQuality[] = {"Lowest", "Low", "Medium", "High", "Highest"};
constexpr const char *kaszAmbientOcclusion[] = {"Off", "SSAO Performance", "SSAO Quality", "HBAO+", "XeGTAO"};
constexpr const char *kaszScreenSpaceReflections[] = {"Off", "Quarter Res", "Half Res", "Full Res"};
constexpr const char *kaszParticleLighting[] = {"Low", "Medium", "High", "Very High"};

const char *Name(std::span<const char *const> names, uint32_t value)
{
    return value < names.size() ? names[value] : "Unknown";
}

const char *OnOff(bool f)
{
    return f ? "On" : "Off";
}

} // namespace

void QvAppImpl::LogGraphicsConfig(const SQvGraphicsConfig &c)
{
    IQvLog *plog = GetLog();
    if (!plog)
        return;
    IQvD3D *pd3d = GetD3D();
    const bool fD3D12 = pd3d ? pd3d->FIsD3D12() : c.DirectX12;
    plog->Log(kszBanner, "%s", "");
    plog->Log(kszChannel, "DirectX Version: %s", fD3D12 ? "12" : "11");
    plog->Log(kszChannel, "Window mode: %s",
              FIsExclusiveFullscreen(c) ? "Exclusive fullscreen"
                                        : (c.Fullscreen ? "Fullscreen" : "Windowed"));
    if (c.Fullscreen) {
        plog->Log(kszChannel, "Fullscreen display mode:");
        plog->Log(kszChannel, "\tDisplaying on monitor: %u", c.Monitor);
        plog->Log(kszChannel, "\tResolution: %ux%u", c.FullscreenWidth, c.FullscreenHeight);
        if (FIsExclusiveFullscreen(c))
            plog->Log(kszChannel, "Settings Refresh rate: %u", c.RefreshRate);
        if (c.MultiMonitorEnabled)
            plog->Log(kszChannel, "\tEyefinity or Surround is enabled");
        plog->Log(kszChannel, "\tHDR: %s", OnOff(c.HDR));
        if (c.HDR) {
            plog->Log(kszChannel, "\tHDR max luminance :%f nits", double(c.HDRMaxNits));
            plog->Log(kszChannel, "\tHDR paper white :%f nits", double(c.HDRPaperWhite));
        }
    } else {
        plog->Log(kszChannel, "Window settings:");
        plog->Log(kszChannel, "\tWindow position: x: %i y: %i ", c.WindowLeft, c.WindowTop);
        plog->Log(kszChannel, "\tWindow size: width: %u height: %u ", c.WindowWidth, c.WindowHeight);
        plog->Log(kszChannel, "\tWindow maximized? %s", c.WindowMaximized ? "Yes" : "No");
    }
    uint32_t hzMonitor = 0;
    if (IQvMonitor *pmonitors = GetMonitor())
        if (const QvDisplayModeList *pmonitor = pmonitors->PMonitor(c.Monitor)) {
            QvDisplayModeList monitor = *pmonitor;
            hzMonitor = QvMonitorRefreshRate(&monitor);
        }
    plog->Log(kszChannel, "\tOS reported Refresh rate: %u", hzMonitor);
    plog->Log(kszChannel, "\tVSync: %s", Name(kaszVSync, c.VSync));
    plog->Log(kszChannel, "\tReflex: %s", Name(kaszReflex, c.ReflexMode));
    plog->Log(kszChannel, "\tFrame generation: %s", Name(kaszFrameGen, c.FrameGen));
    plog->Log(kszChannel, "\tResolution modifier %f", double(c.ResolutionModifier));
    plog->Log(kszChannel, "\tDynamic resolution FPS target: %d", int(c.DynamicResolutionTargetFPS));
    plog->Log(kszChannel, "Anti aliasing: %s\n", Name(kaszAA, c.AA));
    plog->Log(kszChannel, "Upscale method: %s\n", Name(kaszUpscaleMethod, c.UpscaleMethod));
    plog->Log(kszChannel, "Upscale quality: %s\n", Name(kaszUpscaleQuality, c.UpscaleQuality));
    plog->Log(kszChannel, "Upscale sharpen value: %f\n", double(c.UpscaleSharpness));
    plog->Log(kszChannel, "Graphics Options:");
    plog->Log(kszChannel, "\tTexture Quality: %s", Name(kaszTextureQuality, c.TextureQuality));
    plog->Log(kszChannel, "\tTexture Filtering: %s", Name(kaszTextureFiltering, c.TextureFiltering));
    plog->Log(kszChannel, "\tShadow Quality: %s", Name(kaszShadowQuality, c.ShadowQuality));
    plog->Log(kszChannel, "\tDepth of Field: %s", Name(kaszDOFQuality, c.DOFQuality));
    plog->Log(kszChannel, "\tLevel of Detail: %s", Name(kaszLevelOfDetail, c.LevelOfDetail));
    plog->Log(kszChannel, "\tTerrain Detail: %s", Name(kaszTerrainDetail, c.TerrainDetail));
    plog->Log(kszChannel, "\tHair Quality: %s", Name(kaszHairQuality, c.HairQuality));
    plog->Log(kszChannel, "\tAmbient Occlusion: %s", Name(kaszAmbientOcclusion, c.AmbientOcclusionQuality));
    plog->Log(kszChannel, "\tScreen Space Reflections: %s",
              Name(kaszScreenSpaceReflections, c.ScreenSpaceReflections));
    plog->Log(kszChannel, "\tParticle Lighting: %s\n", Name(kaszParticleLighting, c.ParticleLighting));
    plog->Log(kszChannel, "\tBloom: %s", OnOff(c.Bloom));
    plog->Log(kszChannel, "\tVignette: %s", OnOff(c.Vignette));
    plog->Log(kszChannel, "\tCaustics: %s", OnOff(c.WaterCaustics));
    plog->Log(kszChannel, "\tMotion Blur: %f", double(c.MotionBlurScale));
    plog->Log(kszChannel, "\tFOV Correction: %f", double(c.FOVCorrection));
    plog->Log(kszChannel, "\tFilm Grain Strength: %f", double(c.FilmGrainStrength));
    plog->Log(kszChannel, "\tSharpness: %f", double(c.Sharpness));
    plog->Log(kszChannel, "\tLens Flares: %s", OnOff(c.LensFlares));
    plog->Log(kszChannel, "\tScreen Effects: %s", OnOff(c.ScreenEffects));
    plog->Log(kszBanner, "%s", "");
}

} // namespace qv
