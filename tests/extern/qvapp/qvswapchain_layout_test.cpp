#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "extern/qvapp/Src/qvmonitor.h"
#include "extern/qvapp/Src/qvswapchain.h"

#include <gtest/gtest.h>

namespace {

using namespace qv;

// A monitor of that desktop size with square pixels and one mode of its size.
QvDisplayModeList Monitor(int32_t cx, int32_t cy)
{
    QvDisplayModeList monitor;
    monitor.desktopRect = monitor.workRect = {0, 0, cx, cy};
    monitor.roundedAspect = float(cx) / float(cy);
    monitor.pixelAspect = 1.0f;
    QvDisplayMode mode{};
    mode.width = uint32_t(cx);
    mode.height = uint32_t(cy);
    mode.refreshHz = 60;
    monitor.modes.push_back(mode);
    return monitor;
}

SQvGraphicsConfig Windowed(uint32_t cx, uint32_t cy)
{
    SQvGraphicsConfig c;
    InitGraphicsConfig(&c);
    c.Fullscreen = false;
    c.WindowWidth = cx;
    c.WindowHeight = cy;
    return c;
}

struct SLayoutCase
{
    const char *pszName;
    SQvGraphicsConfig config;
    int32_t cxDesktop, cyDesktop;
    QvSurfaceRect backBuffer, viewport;
    uint32_t cxOutput, cyOutput;
};

SQvGraphicsConfig With(SQvGraphicsConfig c, void (*pfn)(SQvGraphicsConfig *))
{
    pfn(&c);
    return c;
}

class SurfaceLayout : public testing::TestWithParam<SLayoutCase>
{
};

TEST_P(SurfaceLayout, SizesViewportAndOutputFollowTheConfiguration)
{
    const SLayoutCase &test = GetParam();
    QvSurfaceLayout layout;
    ComputeSurfaceLayout(test.config, Monitor(test.cxDesktop, test.cyDesktop), &layout);
    EXPECT_EQ(layout.backBuffer.width, test.backBuffer.width);
    EXPECT_EQ(layout.backBuffer.height, test.backBuffer.height);
    EXPECT_EQ(layout.displayViewport.x, test.viewport.x);
    EXPECT_EQ(layout.displayViewport.y, test.viewport.y);
    EXPECT_EQ(layout.displayViewport.width, test.viewport.width);
    EXPECT_EQ(layout.displayViewport.height, test.viewport.height);
    EXPECT_NEAR(layout.displayViewport.aspect, test.viewport.aspect, 1e-5);
    EXPECT_EQ(layout.outputSize.width, test.cxOutput);
    EXPECT_EQ(layout.outputSize.height, test.cyOutput);
    EXPECT_EQ(layout.renderSize.width % 8, 0u);
    ASSERT_EQ(layout.displayTiles.size(), 1u);
    EXPECT_EQ(layout.primaryTile, 0u);
}

const SLayoutCase kaLayoutCase[] = {
    {"Windowed1080p",
     Windowed(1920, 1080),
     1920,
     1080,
     {0, 0, 1920, 1080},
     {0, 0, 1920, 1080, 0, 0, 0, 0, 16.0f / 9},
     1920,
     1080},
    {"Forced21x9",
     With(Windowed(1920, 1080), [](SQvGraphicsConfig *c) { c->ForcedAspectRatio = 5; }),
     1920,
     1080,
     {0, 0, 1920, 1080},
     {0, 128, 1920, 823, 0, 0, 0, 0, 7.0f / 3},
     1920,
     823},
    {"Forced16x9IsNoChangeOn16x9",
     With(Windowed(1920, 1080), [](SQvGraphicsConfig *c) { c->ForcedAspectRatio = 3; }),
     1920,
     1080,
     {0, 0, 1920, 1080},
     {0, 0, 1920, 1080, 0, 0, 0, 0, 16.0f / 9},
     1920,
     1080},
    {"UnknownForcedCodeMeans16x9Pillarbox",
     With(Windowed(2560, 1080), [](SQvGraphicsConfig *c) { c->ForcedAspectRatio = 9; }),
     2560,
     1080,
     {0, 0, 2560, 1080},
     {320, 0, 1920, 1080, 0, 0, 0, 0, 16.0f / 9},
     1920,
     1080},
    {"Forced4x3Pillarbox",
     With(Windowed(1920, 1080), [](SQvGraphicsConfig *c) { c->ForcedAspectRatio = 1; }),
     1920,
     1080,
     {0, 0, 1920, 1080},
     {240, 0, 1440, 1080, 0, 0, 0, 0, 4.0f / 3},
     1440,
     1080},
    {"AspectRatioReplacesTheComputedAspect",
     With(Windowed(1920, 1080),
          [](SQvGraphicsConfig *c) {
              c->AspectRatio = 2.0f;
              c->ForcedAspectRatio = 3;
          }),
     1920,
     1080,
     {0, 0, 1920, 1080},
     {0, 0, 1920, 1080, 0, 0, 0, 0, 16.0f / 9},
     1920,
     1080},
    {"FarAspectRatioNeverGrowsTheViewportPastTheBackBuffer",
     With(Windowed(1920, 1080), [](SQvGraphicsConfig *c) { c->AspectRatio = 6.0f; }),
     1920,
     1080,
     {0, 0, 1920, 1080},
     {0, 0, 1920, 1080, 0, 0, 0, 0, 16.0f / 3},
     1920,
     1080},
    {"Borderless4kRendersAtTheFullscreenSize",
     With(Windowed(1280, 720),
          [](SQvGraphicsConfig *c) {
              c->Fullscreen = true;
              c->FullscreenWidth = 1920;
              c->FullscreenHeight = 1080;
          }),
     3840,
     2160,
     {0, 0, 3840, 2160},
     {0, 0, 3840, 2160, 0, 0, 0, 0, 16.0f / 9},
     1920,
     1080},
    {"Exclusive1440p",
     With(Windowed(1280, 720),
          [](SQvGraphicsConfig *c) {
              c->Fullscreen = c->ExclusiveFullscreen = true;
              c->FullscreenWidth = 2560;
              c->FullscreenHeight = 1440;
          }),
     1920,
     1080,
     {0, 0, 2560, 1440},
     {0, 0, 2560, 1440, 0, 0, 0, 0, 16.0f / 9},
     2560,
     1440},
    {"ZeroWindowHeightIsClampedBeforeAnyDivision",
     Windowed(1920, 0),
     1920,
     1080,
     {0, 0, 1920, 1},
     {957, 0, 6, 1, 0, 0, 0, 0, 16.0f / 3},
     6,
     1},
};

INSTANTIATE_TEST_SUITE_P(Cases, SurfaceLayout, testing::ValuesIn(kaLayoutCase),
                         [](const testing::TestParamInfo<SLayoutCase> &info) {
                             return std::string(info.param.pszName);
                         });

TEST(SurfaceLayout, AspectWithinTheToleranceOfALimitGetsNoBars)
{
    QvSurfaceLayout layout;
    // 1921 x 1080 is 0.0009 wider than 16:9.
    SQvGraphicsConfig c = Windowed(1921, 1080);
    c.ForcedAspectRatio = 3;
    ComputeSurfaceLayout(c, Monitor(1921, 1080), &layout);
    EXPECT_EQ(layout.displayViewport.width, 1921u);
    EXPECT_EQ(layout.displayViewport.x, 0);
}

// A monitor offering Surround grid modes of cols x 1 displays of 1920 x 1080.
QvDisplayModeList SurroundMonitor(uint32_t cols)
{
    QvDisplayModeList monitor = Monitor(int32_t(1920 * cols), 1080);
    QvDisplayMode &grid = monitor.modes.back();
    grid.isGrid = 1;
    grid.primaryX = 1920 * int32_t(cols / 2);
    grid.primaryWidth = 1920;
    grid.primaryHeight = 1080;
    grid.totalWidth = 1920 * cols;
    grid.totalHeight = 1080;
    grid.primaryAspect = 16.0f / 9;
    return monitor;
}

TEST(SurfaceLayout, SurroundModeInUseSplitsTheViewportIntoOneTilePerDisplay)
{
    SQvGraphicsConfig c = Windowed(1280, 720);
    c.Fullscreen = c.ExclusiveFullscreen = true;
    c.FullscreenWidth = 5760;
    c.FullscreenHeight = 1080;
    c.RefreshRate = 60;
    QvSurfaceLayout layout;
    ComputeSurfaceLayout(c, SurroundMonitor(3), &layout);
    ASSERT_TRUE(layout.gridMatch);
    ASSERT_EQ(layout.displayTiles.size(), 3u);
    EXPECT_EQ(layout.primaryTile, 1u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(layout.displayTiles[i].x, int32_t(1920 * i));
        EXPECT_EQ(layout.displayTiles[i].width, 1920u);
        EXPECT_EQ(layout.sourceTiles[i].width, 1920u);
        EXPECT_FLOAT_EQ(layout.displayTiles[i].aspect, 16.0f / 9);
    }
}

TEST(SurfaceLayout, RemaindersOfTheTileSplitGoToTheLaterColumns)
{
    // A 1000-pixel viewport split three ways: 333, 333, 334.
    QvDisplayModeList monitor = SurroundMonitor(3);
    monitor.modes.back().width = 1000;
    monitor.modes.back().height = 300;
    monitor.modes.back().totalWidth = 1000;
    monitor.modes.back().totalHeight = 300;
    monitor.modes.back().primaryWidth = 333;
    monitor.modes.back().primaryHeight = 300;
    SQvGraphicsConfig c = Windowed(1280, 720);
    c.Fullscreen = c.ExclusiveFullscreen = true;
    c.FullscreenWidth = 1000;
    c.FullscreenHeight = 300;
    c.RefreshRate = 60;
    QvSurfaceLayout layout;
    ComputeSurfaceLayout(c, monitor, &layout);
    ASSERT_EQ(layout.displayTiles.size(), 3u);
    EXPECT_EQ(layout.displayTiles[0].width, 333u);
    EXPECT_EQ(layout.displayTiles[1].width, 333u);
    EXPECT_EQ(layout.displayTiles[2].width, 334u);
    EXPECT_EQ(layout.displayTiles[2].x, 666);
}

TEST(SurfaceLayout, ForcedAspectCodesAndGammaExponents)
{
    const struct
    {
        int32_t code;
        float aspect;
    } akase[] = {{1, 1.3333334f}, {2, 1.25f},      {3, 1.7777778f}, {4, 1.6f},
                 {5, 2.3333333f}, {6, 3.5555556f}, {7, 1.7777778f}, {42, 1.7777778f}};
    for (const auto &k : akase)
        EXPECT_FLOAT_EQ(ForcedAspect(k.code), k.aspect) << k.code;
    EXPECT_FLOAT_EQ(GammaExponent(0.0f), 2.0f);
    EXPECT_FLOAT_EQ(GammaExponent(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(GammaExponent(1.0f), 0.8f);
    EXPECT_FLOAT_EQ(GammaExponent(-3.0f), 2.0f); // clamped
    EXPECT_FLOAT_EQ(GammaExponent(0.75f), 0.9f);
}

} // namespace
