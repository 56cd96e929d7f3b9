#include "extern/qvapp/Src/qvgraphicscaps.h"
#include "extern/qvapp/Src/qvsettings.h"
#include "tests/extern/qvapp/capturelog.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace qv;

QvDisplayMode Mode(uint32_t cx, uint32_t cy, uint32_t hz, bool hdr = false)
{
    QvDisplayMode mode{};
    mode.width = cx;
    mode.height = cy;
    mode.refreshHz = hz;
    mode.hdr = hdr;
    return mode;
}

// A capable machine: one 2560x1440 monitor at 144 Hz, Direct3D 12 only, every upscaler,
// Reflex and both kinds of frame generation.
SQvGraphicsCaps CapableMachine()
{
    SQvGraphicsCaps caps;
    caps.cxScreen = 2560;
    caps.cyScreen = 1440;
    QvDisplayModeList monitor = QvMonitorImpl::MakePlaceholder(caps.cxScreen, caps.cyScreen);
    monitor.modes = {Mode(1920, 1080, 60), Mode(1920, 1080, 144), Mode(2560, 1440, 60),
                     Mode(2560, 1440, 144)};
    monitor.refreshCache = 144;
    monitor.maxLuminance = 1000.0f;
    caps.aMonitor.push_back(monitor);
    caps.fD3D12Supported = true;
    caps.fAllowD3D11 = false;
    caps.afUpscaler[1] = caps.afUpscaler[2] = caps.afUpscaler[3] = true;
    caps.fReflexSupported = caps.fDlssgSupported = caps.fFsrFrameGenSupported = true;
    return caps;
}

struct SValidateCase
{
    const char *pszName;
    std::function<void(SQvGraphicsCaps &)> adjustCaps;
    std::function<void(SQvGraphicsConfig &)> adjustInput;
    std::vector<std::string> lines; // "channel|message", in order
    std::function<void(const SQvGraphicsConfig &)> check;
};

void NoCaps(SQvGraphicsCaps &) {}

constexpr char kszV[] = "Validate Settings|";
std::string V(const char *pszMessage)
{
    return std::string(kszV) + pszMessage;
}

const SValidateCase kaCase[] = {
    {"DefaultsPassUnchanged", NoCaps, [](SQvGraphicsConfig &) {}, {}, nullptr},
    {"InvalidMonitorFallsBackToTheDefault",
     NoCaps,
     [](SQvGraphicsConfig &c) { c.Monitor = 7; },
     {V("Selected monitor was invalid, using default monitor.")},
     [](const SQvGraphicsConfig &c) { EXPECT_EQ(c.Monitor, 0u); }},
    {"Direct3D12UnsupportedFallsBackTo11",
     [](SQvGraphicsCaps &caps) {
         caps.fD3D12Supported = false;
         caps.fAllowD3D11 = true;
     },
     [](SQvGraphicsConfig &) {},
     {V("DirectX12 has been disabled, it is not supported.")},
     [](const SQvGraphicsConfig &c) { EXPECT_FALSE(c.DirectX12); }},
    {"Direct3D12ForcedWhen11IsNotAllowed",
     NoCaps,
     [](SQvGraphicsConfig &c) { c.DirectX12 = false; },
     {V("DirectX12 has been enabled, DirectX11 is not supported.")},
     [](const SQvGraphicsConfig &c) { EXPECT_TRUE(c.DirectX12); }},
    {"WindowedClearsExclusive",
     NoCaps,
     [](SQvGraphicsConfig &c) {
         c.Fullscreen = false;
         c.ExclusiveFullscreen = true;
     },
     {},
     [](const SQvGraphicsConfig &c) { EXPECT_FALSE(c.ExclusiveFullscreen); }},
    {"VSyncOutOfRangeResetsAndStaysWithFsrFrameGen",
     NoCaps,
     [](SQvGraphicsConfig &c) {
         c.VSync = 7;
         c.FrameGen = 1;
     },
     {V("Reset VSync mode.")},
     [](const SQvGraphicsConfig &c) {
         EXPECT_EQ(c.VSync, 1u);
         EXPECT_EQ(c.FrameGen, 1u);
     }},
    {"HdrNeedsAnHdrMonitor",
     NoCaps,
     [](SQvGraphicsConfig &c) { c.HDR = true; },
     {V("HDR output has been disabled because the current monitor does not support HDR.")},
     [](const SQvGraphicsConfig &c) { EXPECT_FALSE(c.HDR); }},
    {"HdrNeedsDirect3D12",
     [](SQvGraphicsCaps &caps) {
         caps.aMonitor[0].hdrSupported = true;
         caps.aMonitor[0].modes.push_back(Mode(1920, 1080, 144, true));
         caps.fD3D12Supported = false;
         caps.fAllowD3D11 = true;
     },
     [](SQvGraphicsConfig &c) { c.HDR = true; },
     {V("DirectX12 has been disabled, it is not supported."),
      V("HDR output has been disabled because the game is running in DX11")},
     [](const SQvGraphicsConfig &c) { EXPECT_FALSE(c.HDR); }},
    {"PaperWhiteAboveMaxNitsRaisesMaxNits",
     NoCaps,
     [](SQvGraphicsConfig &c) {
         c.HDRMaxNits = 600.0f;
         c.HDRPaperWhite = 1400.0f;
     },
     {},
     [](const SQvGraphicsConfig &c) {
         EXPECT_EQ(c.HDRMaxNits, 1400.0f);
         EXPECT_EQ(c.HDRPaperWhite, 1000.0f);
     }},
    {"PaperWhiteHasAFloorAndMaxNitsACeiling",
     NoCaps,
     [](SQvGraphicsConfig &c) {
         c.HDRMaxNits = 9000.0f;
         c.HDRPaperWhite = 5.0f;
     },
     {},
     [](const SQvGraphicsConfig &c) {
         EXPECT_EQ(c.HDRMaxNits, 1500.0f);
         EXPECT_EQ(c.HDRPaperWhite, 10.0f);
     }},
    {"DamagedPaperWhiteBitsBecomeUsable",
     NoCaps,
     [](SQvGraphicsConfig &c) {
         c.HDRMaxNits = NAN;
         c.HDRPaperWhite = NAN;
     },
     {},
     [](const SQvGraphicsConfig &c) {
         EXPECT_EQ(c.HDRMaxNits, 1000.0f); // the monitor's peak, as in a fresh record
         EXPECT_EQ(c.HDRPaperWhite, 200.0f);
     }},
    {"WindowSizesOutsideTheirRangeTakeTheDefault",
     NoCaps,
     [](SQvGraphicsConfig &c) {
         c.WindowWidth = 100;
         c.WindowHeight = 20000;
         c.UserWindowWidth = 0xFFFFFFFF;
         c.UserWindowHeight = 191;
     },
     {V("The window width has been changed because it was outside of its valid range."),
      V("The window height has been changed because it was outside of its valid range."),
      V("The user window width has been changed because it was outside of its valid range."),
      V("The user window height has been changed because it was outside of its valid range.")},
     [](const SQvGraphicsConfig &c) {
         EXPECT_EQ(c.WindowWidth, 1440u);
         EXPECT_EQ(c.WindowHeight, 810u);
         EXPECT_EQ(c.UserWindowWidth, 1440u);
         EXPECT_EQ(c.UserWindowHeight, 810u);
     }},
    {"InvisibleWindowReturnsToTheDefaultRectangle",
     NoCaps,
     [](SQvGraphicsConfig &c) {
         c.WindowLeft = 5000;
         c.WindowTop = -3000;
         c.WindowWidth = 800;
     },
     {V("The window rect has been changed to its default because it was deemed invisible.")},
     [](const SQvGraphicsConfig &c) {
         EXPECT_EQ(c.WindowLeft, 240);
         EXPECT_EQ(c.WindowTop, 135);
         EXPECT_EQ(c.WindowWidth, 1440u);
     }},
    {"UnsupportedUpscalerIsDisabled",
     [](SQvGraphicsCaps &caps) { caps.afUpscaler[1] = false; },
     [](SQvGraphicsConfig &c) { c.UpscaleMethod = 1; },
     {V("Disabling DLSS as it is not supported")},
     [](const SQvGraphicsConfig &c) { EXPECT_EQ(c.UpscaleMethod, 0u); }},
    {"OutOfRangeUpscalerIsClampedThenChecked",
     [](SQvGraphicsCaps &caps) { caps.afUpscaler[3] = false; },
     [](SQvGraphicsConfig &c) { c.UpscaleMethod = 9; },
     {V("Changed upscale method."), V("Disabling XeSS as it is not supported")},
     [](const SQvGraphicsConfig &c) { EXPECT_EQ(c.UpscaleMethod, 0u); }},
    {"MissingDisplayModeTakesTheNearestSize",
     NoCaps,
     [](SQvGraphicsConfig &c) {
         c.FullscreenWidth = 1900;
         c.FullscreenHeight = 1000;
     },
     {V("The requested display mode (ResX:1900 ResY:1000 Hz:144 3D:0 Exclusive: false, HDR: false) was not "
        "available, finding the best alternative... "),
      V("Attempting to find a display mode with a different refresh rate or not exclusive..."),
      V("Attempting to find a display mode with a different resolution..."),
      V("Changed display mode. (ResX:1920 ResY:1080 Hz:60 3D:0 HDR:false)")},
     [](const SQvGraphicsConfig &c) {
         EXPECT_EQ(c.FullscreenWidth, 1920u);
         EXPECT_EQ(c.RefreshRate, 60u);
     }},
    {"ExclusiveModeWithAnotherRefreshRate",
     NoCaps,
     [](SQvGraphicsConfig &c) {
         c.ExclusiveFullscreen = true;
         c.FullscreenWidth = 2560;
         c.FullscreenHeight = 1440;
         c.RefreshRate = 75;
     },
     {V("The requested display mode (ResX:2560 ResY:1440 Hz:75 3D:0 Exclusive: true, HDR: false) was not "
        "available, finding the best alternative... "),
      V("Attempting to find a display mode with a different refresh rate or not exclusive..."),
      V("Changed display mode. (ResX:2560 ResY:1440 Hz:144 3D:0 HDR:false)")},
     [](const SQvGraphicsConfig &c) { EXPECT_EQ(c.RefreshRate, 144u); }},
    {"MonitorWithoutModes",
     [](SQvGraphicsCaps &caps) { caps.aMonitor[0].modes.clear(); },
     [](SQvGraphicsConfig &) {},
     {V("The requested display mode (ResX:1920 ResY:1080 Hz:144 3D:0 Exclusive: false, HDR: false) was not "
        "available, finding the best alternative... "),
      V("Attempting to find a display mode with a different refresh rate or not exclusive..."),
      V("Attempting to find a display mode with a different resolution..."),
      V("Could not find any display mode..."), V("No valid display mode could be found for the desktop.")},
     [](const SQvGraphicsConfig &c) { EXPECT_EQ(c.FullscreenWidth, 1920u); }},
    {"ReflexClampedThenDroppedWhenUnsupported",
     [](SQvGraphicsCaps &caps) { caps.fReflexSupported = false; },
     [](SQvGraphicsConfig &c) { c.ReflexMode = 9; },
     {V("Changed Nvidia reflex mode"), V("Changed Nvidia reflex mode due to it not being supported")},
     [](const SQvGraphicsConfig &c) { EXPECT_EQ(c.ReflexMode, 0u); }},
    {"DlaaAndXeaaNeedTheirUpscalers",
     [](SQvGraphicsCaps &caps) { caps.afUpscaler[1] = caps.afUpscaler[3] = false; },
     [](SQvGraphicsConfig &c) { c.AA = 9; },
     {V("Changed AA quality."), V("Disabling XeAA as it is not supported")},
     [](const SQvGraphicsConfig &c) { EXPECT_EQ(c.AA, 3u); }},
    {"OldFrameGenFlagBecomesDlssFrameGen",
     NoCaps,
     [](SQvGraphicsConfig &c) {
         c.DLSSG = true;
         c.ReflexMode = 0;
     },
     {V("Changed Nvidia reflex mode due to DLSSG"), V("Disabled vsync due to DLSSG"),
      V("Disabled dynamic resolution due to DLSSG")},
     [](const SQvGraphicsConfig &c) {
         EXPECT_FALSE(c.DLSSG);
         EXPECT_EQ(c.FrameGen, 2u);
         EXPECT_EQ(c.ReflexMode, 2u);
         EXPECT_EQ(c.VSync, 0u);
         EXPECT_EQ(c.DynamicResolutionTargetFPS, 0u);
     }},
    {"DlssFrameGenKeepsVSyncWhenAllowed",
     [](SQvGraphicsCaps &caps) { caps.fAllowDrsVsync = true; },
     [](SQvGraphicsConfig &c) {
         c.FrameGen = 5;
         c.ReflexMode = 3;
     },
     {V("Changed framegen method.")},
     [](const SQvGraphicsConfig &c) {
         EXPECT_EQ(c.FrameGen, 2u);
         EXPECT_EQ(c.VSync, 1u);
         EXPECT_EQ(c.DynamicResolutionTargetFPS, 30u);
     }},
    {"UnsupportedFrameGenIsDisabled",
     [](SQvGraphicsCaps &caps) { caps.fDlssgSupported = caps.fFsrFrameGenSupported = false; },
     [](SQvGraphicsConfig &c) { c.FrameGen = 2; },
     {V("Disabled DLSSG as it is not supported")},
     [](const SQvGraphicsConfig &c) { EXPECT_EQ(c.FrameGen, 0u); }},
    {"FsrFrameGenLimitsVSync",
     NoCaps,
     [](SQvGraphicsConfig &c) {
         c.FrameGen = 1;
         c.VSync = 3;
     },
     {V("Disabled half/thrid/quarter refresh rate due to FSR frame gen")},
     [](const SQvGraphicsConfig &c) { EXPECT_EQ(c.VSync, 1u); }},
    {"UpscaleQualityLimitDependsOnTheMethod",
     NoCaps,
     [](SQvGraphicsConfig &c) {
         c.UpscaleMethod = 2;
         c.UpscaleQuality = 5;
     },
     {V("Changed upscale quality.")},
     [](const SQvGraphicsConfig &c) { EXPECT_EQ(c.UpscaleQuality, 3u); }},
    {"XessKeepsTheHigherQualities",
     NoCaps,
     [](SQvGraphicsConfig &c) {
         c.UpscaleMethod = 3;
         c.UpscaleQuality = 5;
     },
     {},
     [](const SQvGraphicsConfig &c) { EXPECT_EQ(c.UpscaleQuality, 5u); }},
    {"DynamicResolutionTargetSnapsToAnOfferedRate",
     NoCaps,
     [](SQvGraphicsConfig &c) { c.DynamicResolutionTargetFPS = 100; },
     {"Validate settings|Changed dynamic resolution FPS target"},
     [](const SQvGraphicsConfig &c) { EXPECT_EQ(c.DynamicResolutionTargetFPS, 108u); }},
    {"SlidersAndQualitiesAreClamped",
     NoCaps,
     [](SQvGraphicsConfig &c) {
         c.ForcedAspectRatio = 12;
         c.AspectRatio = -1.5f;
         c.FOVCorrection = 2.0f;
         c.Contrast = NAN;
         c.ShadowQuality = 9;
         c.StereoPopout = 40.0f;
         c.ParticleLighting = 0xFFFFFFFF;
         c.MotionBlurScale = 3.0f;
     },
     {V("Changed forced aspect ratio"), V("Changed aspect ratio."), V("Changed FOV."), V("Changed contrast."),
      V("Changed shadow resolution."), V("Changed stereo popout."), V("Changed VFX Quality.")},
     [](const SQvGraphicsConfig &c) {
         EXPECT_EQ(c.ForcedAspectRatio, 7u);
         EXPECT_EQ(c.AspectRatio, 1.5f);
         EXPECT_EQ(c.FOVCorrection, 1.25f);
         EXPECT_EQ(c.Contrast, 1.0f); // a damaged value takes its default
         EXPECT_EQ(c.ShadowQuality, 4u);
         EXPECT_EQ(c.StereoPopout, 16.0f);
         EXPECT_EQ(c.ParticleLighting, 3u);
         EXPECT_EQ(c.MotionBlurScale, 1.0f);
     }},
    {"WindowedSideBySideStereoIsDropped",
     NoCaps,
     [](SQvGraphicsConfig &c) {
         c.Fullscreen = false;
         c.StereoMode = 1;
     },
     {V("Disabling side-by-side stereoscopic 3d mode, we're running in windowed mode.")},
     [](const SQvGraphicsConfig &c) { EXPECT_EQ(c.StereoMode, 0u); }},
    {"StereoNeedsDirect3D11InExclusiveFullscreen",
     NoCaps,
     [](SQvGraphicsConfig &c) {
         c.StereoMode = 2;
         c.VSync = 0;
         c.ExclusiveFullscreen = true;
         c.RefreshRate = 144;
     },
     {V("Vsync has been enabled for Stereoscopic 3D."),
      V("Stereoscopic 3D has been disabled because exclusive fullscreen was enabled (DX12).")},
     [](const SQvGraphicsConfig &c) {
         EXPECT_EQ(c.StereoMode, 0u);
         EXPECT_EQ(c.VSync, 1u);
     }},
    {"HighestTextureQualityNeedsItsArchive",
     [](SQvGraphicsCaps &caps) {
         static const struct SMissing : IQvTextureArchiveQuery
         {
             bool FIsInstalled() const override { return false; }
         } s_missing;
         caps.pTextureQuery = &s_missing;
     },
     [](SQvGraphicsConfig &c) { c.TextureQuality = 3; },
     {V("Changing texture quality from very high to high due to non-installed archive stream.")},
     [](const SQvGraphicsConfig &c) { EXPECT_EQ(c.TextureQuality, 2u); }},
    {"HighestTextureQualityStaysWithoutAQuery",
     NoCaps,
     [](SQvGraphicsConfig &c) { c.TextureQuality = 3; },
     {},
     [](const SQvGraphicsConfig &c) { EXPECT_EQ(c.TextureQuality, 3u); }},
};

class ValidateGraphicsConfig : public testing::TestWithParam<SValidateCase>
{
};

TEST_P(ValidateGraphicsConfig, CorrectsTheRecordAndLogsEachCorrection)
{
    const SValidateCase &c = GetParam();
    SQvGraphicsCaps caps = CapableMachine();
    c.adjustCaps(caps);
    SQvGraphicsConfig in;
    ApplyPlatformDisplayDefaultsFor(CapableMachine(), &in);
    c.adjustInput(in);

    qmtest::CaptureLog log;
    SQvGraphicsConfig out;
    QvDisplayMode desktop{};
    ValidateGraphicsConfigFor(caps, &log, &out, in, &desktop);
    EXPECT_EQ(log.lines, c.lines);
    if (c.check)
        c.check(out);
    else
        EXPECT_TRUE(GraphicsConfigEquals(out, in));

    // The result is stable: a second pass changes nothing and says nothing.
    qmtest::CaptureLog again;
    SQvGraphicsConfig twice;
    ValidateGraphicsConfigFor(caps, &again, &twice, out, nullptr);
    EXPECT_TRUE(GraphicsConfigEquals(twice, out));
    if (c.pszName != std::string("MonitorWithoutModes")) {
        EXPECT_EQ(again.lines, std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ValidateGraphicsConfig, testing::ValuesIn(kaCase),
                         [](const testing::TestParamInfo<SValidateCase> &info) {
                             return std::string(info.param.pszName);
                         });

TEST(ValidateGraphicsConfigDesktop, DesktopModeIsTheScreenSizedMode)
{
    const SQvGraphicsCaps caps = CapableMachine();
    SQvGraphicsConfig in;
    ApplyPlatformDisplayDefaultsFor(caps, &in);
    QvDisplayMode desktop{};
    SQvGraphicsConfig out;
    ValidateGraphicsConfigFor(caps, nullptr, &out, in, &desktop);
    EXPECT_EQ(desktop.width, 2560u);
    EXPECT_EQ(desktop.height, 1440u);
    EXPECT_EQ(desktop.refreshHz, 144u);
}

TEST(ValidateGraphicsConfigDesktop, OutputMayBeTheInput)
{
    const SQvGraphicsCaps caps = CapableMachine();
    SQvGraphicsConfig config;
    ApplyPlatformDisplayDefaultsFor(caps, &config);
    config.VSync = 9;
    ValidateGraphicsConfigFor(caps, nullptr, &config, config, nullptr);
    EXPECT_EQ(config.VSync, 1u);
}

} // namespace
