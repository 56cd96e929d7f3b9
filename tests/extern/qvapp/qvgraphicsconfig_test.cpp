#include "extern/qvapp/Src/qvgraphicscaps.h"
#include "extern/standin/display/display.h"

#include <gtest/gtest.h>

namespace {

using namespace qv;

QvDisplayMode Mode(uint32_t cx, uint32_t cy, uint32_t hz = 60)
{
    QvDisplayMode mode{};
    mode.width = cx;
    mode.height = cy;
    mode.refreshHz = hz;
    return mode;
}

SQvGraphicsCaps CapsWithModes(std::vector<QvDisplayMode> modes)
{
    SQvGraphicsCaps caps;
    caps.cxScreen = 1920;
    caps.cyScreen = 1080;
    QvDisplayModeList monitor = QvMonitorImpl::MakePlaceholder(caps.cxScreen, caps.cyScreen);
    monitor.modes = std::move(modes);
    caps.aMonitor.push_back(monitor);
    return caps;
}

TEST(QvGraphicsConfig, DefaultResolutionIsTheLargestModeOrACapped16x9One)
{
    const std::vector<QvDisplayMode> modes = {Mode(1280, 720), Mode(1920, 1080), Mode(1920, 1200),
                                              Mode(3840, 2160)};
    const struct
    {
        std::vector<QvDisplayMode> modes;
        bool capResolution;
        uint32_t cx, cy;
    } aCase[] = {
        {modes, true, 1920, 1080},
        {modes, false, 3840, 2160},
        {{Mode(1280, 1024), Mode(1920, 1200), Mode(3840, 2160)}, true, 3840, 2160},
        {{}, true, 1920, 1080}, // no mode: the desktop size
    };
    for (const auto &c : aCase) {
        SQvGraphicsConfig config;
        BuildDisplayDefaultsFor(CapsWithModes(c.modes), &config, 3, c.capResolution, false, 30, 0, false);
        EXPECT_EQ(config.FullscreenWidth, c.cx);
        EXPECT_EQ(config.FullscreenHeight, c.cy);
    }
}

TEST(QvGraphicsConfig, DefaultWindowIsThreeQuartersIn16x9Centred)
{
    const struct
    {
        uint32_t cx, cy;
        int32_t left, top;
        uint32_t cxWindow, cyWindow;
    } aCase[] = {
        {2560, 1080, 560, 135, 1440, 810},
        {1920, 1200, 240, 195, 1440, 810},
        {1920, 1080, 240, 135, 1440, 810},
    };
    for (const auto &c : aCase) {
        SQvGraphicsConfig config;
        BuildDisplayDefaultsFor(CapsWithModes({Mode(c.cx, c.cy)}), &config, 3, true, false, 30, 0, false);
        EXPECT_EQ(config.WindowLeft, c.left);
        EXPECT_EQ(config.WindowTop, c.top);
        EXPECT_EQ(config.WindowWidth, c.cxWindow);
        EXPECT_EQ(config.WindowHeight, c.cyWindow);
        EXPECT_EQ(config.UserWindowWidth, c.cxWindow);
        EXPECT_EQ(config.UserWindowHeight, c.cyWindow);
    }
}

TEST(QvGraphicsConfig, DefaultsFollowTheMonitorTheGpuAndTheDeck)
{
    SQvGraphicsCaps caps = CapsWithModes({Mode(1920, 1080, 144)});
    caps.aMonitor[0].refreshCache = 144;
    caps.aMonitor[0].maxLuminance = 2000.0f;
    caps.aMonitor[0].hdrSupported = true;
    SQvGraphicsConfig config;
    BuildDisplayDefaultsFor(caps, &config, 3, true, false, 100, 1, true);
    EXPECT_EQ(config.RefreshRate, 144u);
    EXPECT_EQ(config.DynamicResolutionTargetFPS, 108u); // nearest limit offered at 144 Hz
    EXPECT_EQ(config.HDRMaxNits, 1500.0f);
    EXPECT_TRUE(config.HDR);
    EXPECT_EQ(config.UpscaleMethod, 1u);
    EXPECT_EQ(config.UpscaleSharpness, 0.5f);
    EXPECT_EQ(config.ReflexMode, 2u);

    caps.aMonitor[0].maxLuminance = 100.0f;
    caps.fSteamDeck = true;
    BuildDisplayDefaultsFor(caps, &config, 0, true, true, 60, 0, false);
    EXPECT_EQ(config.HDRMaxNits, 200.0f);
    EXPECT_EQ(config.UpscaleMethod, 2u);
    EXPECT_EQ(config.DynamicResolutionTargetFPS, 30u);
    EXPECT_EQ(config.MotionBlurScale, 0.0f); // reduced effects win over the deck's 0.5
    EXPECT_FALSE(config.Bloom || config.Vignette || config.WaterCaustics || config.LensFlares ||
                 config.ScreenEffects);
    EXPECT_EQ(config.DOFQuality, 1u); // the level's preset row

    SQvGraphicsCaps bare;
    bare.cxScreen = 1280;
    bare.cyScreen = 720;
    BuildDisplayDefaultsFor(bare, &config, 3, true, false, 30, 0, false);
    EXPECT_EQ(config.RefreshRate, 60u);
    EXPECT_EQ(config.HDRMaxNits, 600.0f);
    EXPECT_EQ(config.FullscreenWidth, 1280u);
}

TEST(QvGraphicsConfig, EqualityIgnoresOnlyTheUncomparedFields)
{
    SQvGraphicsConfig a;
    InitGraphicsConfig(&a);
    const auto fEqualAfter = [&](auto change) {
        SQvGraphicsConfig b = a;
        change(b);
        return GraphicsConfigEquals(a, b);
    };
    EXPECT_TRUE(fEqualAfter([](SQvGraphicsConfig &b) { b.DirectX12 = !b.DirectX12; }));
    EXPECT_TRUE(fEqualAfter([](SQvGraphicsConfig &b) { b.Tessellation = false; }));
    EXPECT_TRUE(fEqualAfter([](SQvGraphicsConfig &b) { b.ProcessWorkingSetSize = 512; }));
    EXPECT_TRUE(fEqualAfter([](SQvGraphicsConfig &b) { b.presentRecord[7] = 1; }));
    EXPECT_TRUE(fEqualAfter([](SQvGraphicsConfig &b) { b.DLSSG = true; }));
    EXPECT_TRUE(fEqualAfter([](SQvGraphicsConfig &b) { b.ResolutionModifier = 0.5f; }));
    EXPECT_FALSE(fEqualAfter([](SQvGraphicsConfig &b) { b.HDRPaperWhite = 201.0f; }));
    EXPECT_FALSE(fEqualAfter([](SQvGraphicsConfig &b) { b.fReservedAfterVSync = false; }));
    EXPECT_FALSE(fEqualAfter([](SQvGraphicsConfig &b) { b.StereoSeparation = 0.1f; }));
    EXPECT_FALSE(fEqualAfter([](SQvGraphicsConfig &b) { b.FrameGen = 1; }));
    EXPECT_TRUE(GraphicsConfigDiffers(a, [&] {
        SQvGraphicsConfig b = a;
        b.Monitor = 1;
        return b;
    }()));
}

TEST(QvGraphicsConfig, ModeTestsAndEffectiveRefreshRate)
{
    SQvGraphicsConfig config;
    config.Fullscreen = true;
    config.ExclusiveFullscreen = false;
    config.RefreshRate = 75;
    EXPECT_FALSE(FIsExclusiveFullscreen(config));
    EXPECT_TRUE(FFirstByteOnlyOn(config));
    SQvGraphicsCaps caps = CapsWithModes({Mode(1920, 1080)});
    caps.aMonitor[0].refreshCache = 143 + 1;
    EXPECT_EQ(GetEffectiveRefreshRateFor(caps, config), 144u);
    config.ExclusiveFullscreen = true;
    EXPECT_TRUE(FIsExclusiveFullscreen(config));
    EXPECT_EQ(GetEffectiveRefreshRateFor(caps, config), 75u);

    EXPECT_TRUE(FAsyncComputeUsable(config));
    config.fNoAsyncCompute = true;
    EXPECT_FALSE(FAsyncComputeUsable(config));
}

TEST(QvMonitor, FrameRateCapsHalveThenStepDown)
{
    QvDisplayModeList monitor;
    EXPECT_EQ(QvMonitorImpl::FrameRateCaps(&monitor, 144, false),
              (std::set<uint32_t>{0, 36, 54, 72, 90, 108, 126, 144}));
    EXPECT_EQ(QvMonitorImpl::FrameRateCaps(&monitor, 60, true), (std::set<uint32_t>{0, 30, 45, 60}));
    EXPECT_EQ(QvMonitorImpl::NearestFrameRateCap(&monitor, 100, 144, false), 108u);
    EXPECT_EQ(QvMonitorImpl::NearestFrameRateCap(&monitor, 72, 144, false), 72u);
    monitor.refreshCache = 900;
    EXPECT_EQ(QvMonitorRefreshRate(&monitor), 500u);
    QvDisplayModeList unread;
    EXPECT_EQ(QvMonitorRefreshRate(&unread), 60u);
}

TEST(QvMonitor, NearestModePrefersSameWidthThenSameHeightThenArea)
{
    const std::vector<QvDisplayMode> modes = {Mode(1920, 1080), Mode(1920, 1200), Mode(1280, 800),
                                              Mode(2560, 1440)};
    EXPECT_EQ(QvMonitorImpl::NearestModeIndex(modes, 1920, 1000), 0);
    EXPECT_EQ(QvMonitorImpl::NearestModeIndex(modes, 1600, 1440), 3);
    EXPECT_EQ(QvMonitorImpl::NearestModeIndex(modes, 1366, 768), 2);
    EXPECT_EQ(QvMonitorImpl::NearestModeIndex({}, 1366, 768), -1);
}

TEST(QvMonitor, ModeListsApplyStereoKindAndGridRules)
{
    QvDisplayModeList monitor;
    QvDisplayMode big = Mode(3840, 2160);
    big.exclusiveKind = 1;
    QvDisplayMode stereo = Mode(1920, 1080, 120);
    stereo.stereo = 3;
    stereo.exclusiveKind = 1;
    QvDisplayMode grid = Mode(5760, 1080);
    grid.isGrid = 1;
    monitor.modes = {Mode(1920, 1080, 144), big, Mode(1920, 1080, 60), stereo, grid, Mode(1280, 720)};

    const std::vector<QvDisplayMode> windowed = QvMonitorImpl::BuildModeList(monitor, true, false, true, 2);
    ASSERT_EQ(windowed.size(), 3u);
    EXPECT_EQ(windowed[0].width, 1280u);
    EXPECT_EQ(windowed[1].refreshHz, 144u); // first of its size in list order
    EXPECT_EQ(windowed[2].width, 5760u);    // grid modes last
    EXPECT_EQ(QvMonitorImpl::BuildModeList(monitor, true, false, false, 1).size(), 3u);

    QvDisplayMode found{};
    EXPECT_TRUE(QvMonitorImpl::FindMode(monitor, &found, 1920, 1080, 120, true, true, false));
    EXPECT_FALSE(QvMonitorImpl::FindMode(monitor, &found, 1920, 1080, 120, true, false, false));
    EXPECT_EQ(found.width, 0u);
    EXPECT_EQ(QvMonitorImpl::FilterModes(monitor, 1920, 1080, true, false, 2, false).size(), 2u);
}

} // namespace

TEST(QvGraphicsConfig, GatheredCapsFollowTheWindowSystemsMonitors)
{
    disp::SMonitorDesc desc{};
    desc.name = "\\\\.\\DISPLAY1";
    desc.modes = {{1920, 1080, 60, 1, false, false}, {2560, 1440, 144, 1, false, false}};
    desc.iModeCurrent = 1;
    disp::SetMonitors({desc});
    const SQvGraphicsCaps caps = GatherGraphicsCaps();
    disp::ResetMonitors();

    EXPECT_EQ(caps.cxScreen, 2560u);
    EXPECT_EQ(caps.cyScreen, 1440u);
    ASSERT_EQ(caps.aMonitor.size(), 1u);
    SQvGraphicsConfig config;
    BuildDisplayDefaultsFor(caps, &config, 3, false, false, 30, 0, false);
    EXPECT_EQ(config.FullscreenWidth, 2560u);
    EXPECT_EQ(config.FullscreenHeight, 1440u);
}
