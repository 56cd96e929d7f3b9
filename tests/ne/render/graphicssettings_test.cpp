#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "extern/qvapp/Src/qvservices.h"
#include "ne/file/texman.h"
#include "ne/render/graphicssettings.h"

#include <gtest/gtest.h>

TEST(GraphicsSettings, FsrFrameGenerationFollowsTheConfigurationInForce)
{
    qv::DestroyServices();
    EXPECT_FALSE(g_graphicssettings.FIsFrameGenMode1()); // no application object to ask

    ASSERT_TRUE(qv::CreateServices());
    ASSERT_NE(qv::GetApp(), nullptr);
    // Stands in for a configuration the options applied; the application owns the record.
    auto *pconfig = const_cast<qv::SQvGraphicsConfig *>(qv::GetApp()->PGraphicsConfig());
    const uint32_t frameGenSaved = pconfig->FrameGen;
    const struct
    {
        uint32_t frameGen;
        bool fFsr;
    } kaCase[] = {{0, false}, {1, true}, {2, false}};
    for (const auto &c : kaCase) {
        pconfig->FrameGen = c.frameGen;
        EXPECT_EQ(g_graphicssettings.FIsFrameGenMode1(), c.fFsr) << c.frameGen;
    }
    pconfig->FrameGen = frameGenSaved;
    qv::DestroyServices();
}

namespace {

// A settings object and texture manager of the test's own, started at a known quality.
struct HandOverFixture
{
    HandOverFixture(uint32_t textureQualityStartup)
    {
        cbBudgetStartupWas = g_texman.m_cbBudgetStartup;
        cbBudgetWas = g_texman.m_cbBudget;
        fDefragPendingWas = g_texman.m_fDefragPending;
        g_texman.m_cbBudgetStartup = CbTextureBudgetFromQuality(static_cast<int32_t>(textureQualityStartup));
        g_texman.m_cbBudget = g_texman.m_cbBudgetStartup;
        g_texman.m_fDefragPending = false;
        config.TextureQuality = textureQualityStartup;
        settings.ApplyConfig(config, true);
    }
    ~HandOverFixture()
    {
        g_texman.m_cbBudgetStartup = cbBudgetStartupWas;
        g_texman.m_cbBudget = cbBudgetWas;
        g_texman.m_fDefragPending = fDefragPendingWas;
    }

    CGraphicsSettings settings;
    qv::SQvGraphicsConfig config;
    decltype(g_texman.m_cbBudgetStartup) cbBudgetStartupWas;
    decltype(g_texman.m_cbBudget) cbBudgetWas;
    decltype(g_texman.m_fDefragPending) fDefragPendingWas;
};

} // namespace

TEST(GraphicsHandOver, TextureBudgetsAndTheDefragmentationFlag)
{
    EXPECT_EQ(CbTextureBudgetFromQuality(0), 560ull << 20);
    EXPECT_EQ(CbTextureBudgetFromQuality(3), 4480ull << 20);
    EXPECT_EQ(CbTextureBudgetFromQuality(7), 1120ull << 20);
    EXPECT_EQ(CbTextureBudgetFromQuality(-1), 1120ull << 20);

    HandOverFixture fx(2);
    EXPECT_FALSE(g_texman.m_fDefragPending);
    fx.config.TextureQuality = 7; // counts as quality 1: below the start-up budget
    fx.settings.ApplyConfig(fx.config, false);
    EXPECT_EQ(g_texman.m_cbBudget, 1120ull << 20);
    EXPECT_TRUE(g_texman.m_fDefragPending);
    fx.config.TextureQuality = 3; // raising it does not clear the flag
    fx.settings.ApplyConfig(fx.config, false);
    EXPECT_TRUE(g_texman.m_fDefragPending);
}

TEST(GraphicsHandOver, ChangesMarkRebuildsOnceAndForceMarksAll)
{
    HandOverFixture fx(2);
    EXPECT_TRUE(fx.settings.m_fShadowMapsResize && fx.settings.m_fDofRebuild && fx.settings.m_fTerrainRebuild);
    fx.settings = CGraphicsSettings();
    fx.settings.ApplyConfig(fx.config, false); // defaults equal the config's: nothing changes
    EXPECT_FALSE(fx.settings.m_fShadowMapsResize || fx.settings.m_fDofRebuild || fx.settings.m_fTerrainRebuild ||
                 fx.settings.m_fUpscalerReconfigure || fx.settings.m_fLodProxiesRefresh);

    // Terrain detail 0 and 1 share a build; 1 to 2 rebuilds.
    struct Case { uint32_t from, to; bool fForce, fRebuild; };
    const Case acase[] = {{0, 1, false, false}, {1, 0, false, false}, {1, 2, false, true}, {0, 0, true, true}};
    for (const Case &c : acase) {
        fx.settings.m_terrainDetail = static_cast<int32_t>(c.from);
        fx.settings.m_fTerrainRebuild = false;
        fx.config.TerrainDetail = c.to;
        fx.settings.ApplyConfig(fx.config, c.fForce);
        EXPECT_EQ(fx.settings.m_terrainDetail, static_cast<int32_t>(c.to));
        EXPECT_EQ(fx.settings.m_fTerrainRebuild, c.fRebuild) << c.from << " to " << c.to;
    }
}

TEST(GraphicsHandOver, HdrMaximumLuminanceIsClamped)
{
    HandOverFixture fx(2);
    fx.config.HDRMaxNits = 150.0f;
    fx.settings.ApplyConfig(fx.config, false);
    EXPECT_EQ(fx.settings.m_hdrMaxLuminance, 200.0f);
    fx.config.HDRMaxNits = 1200.0f;
    fx.settings.ApplyConfig(fx.config, false);
    EXPECT_EQ(fx.settings.m_hdrMaxLuminance, 1000.0f);
}
