#include "ne/environ/clipmaplevel.h"
#include "ne/environ/terrain.h"
#include "ne/render/graphicssettings.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

std::vector<SClipmapRect> Pending(const SClipmapLevel &level)
{
    return {level.arcPending, level.arcPending + level.cPending};
}

bool operator==(const SClipmapRect &a, const SClipmapRect &b)
{
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

// A settled 2048-texel level of 1 unit per texel over [0, 2048)^2 (centre 1024).
SClipmapLevel Settled()
{
    SClipmapLevel level;
    level.texelWanted = 1.0f;
    level.fDirty = 1;
    level.MoveTo(1024.0f, 1024.0f);
    level.fDirty = 0;
    level.cPending = 0;
    return level;
}

} // namespace

TEST(ClipmapLevel, ExtentsByTier)
{
    EXPECT_FLOAT_EQ(ClipmapLevelExtent(0, 0, false), 750.0f);
    EXPECT_NEAR(ClipmapLevelExtent(0, 2, false), 3307.5f, 0.01f);
    EXPECT_NEAR(ClipmapLevelExtent(0, 2, true), 3307.5f, 0.01f); // the close detail meets it
    EXPECT_LT(ClipmapLevelExtent(0, 0, true), ClipmapLevelExtent(0, 0, false));
    EXPECT_FLOAT_EQ(ClipmapLevelExtent(0, 8, false), 30630.758f);
    EXPECT_NEAR(ClipmapLevelExtent(0, 5, false), 30630.758f, 1.0f);
    EXPECT_NEAR(ClipmapLevelExtent(1, 10, false) / ClipmapLevelExtent(0, 7, false), 1.0f, 0.01f);
    EXPECT_FLOAT_EQ(ClipmapLevelExtent(1, 11, false), 30630.758f);
    EXPECT_EQ(ClipmapLevelExtent(-1, 0, false), 0.0f);
    for (auto [detail, tier] : {std::pair{0, 0}, {1, 0}, {2, 1}, {3, -1}, {-1, -1}})
        EXPECT_EQ(ClipmapTierOf(detail), tier) << detail;
}

TEST(ClipmapLevel, TerrainLevelsStartDirtyAndQueuedWhole)
{
    const int32_t detailSaved = g_graphicssettings.m_terrainDetail;
    struct SCase
    {
        int32_t detail;
        std::vector<int32_t> akind, aslot;
    };
    const SCase acase[] = {
        {1, {0, 0, 0, 1, 0, 2, 1, 0, 12}, {0, 1, 2, -1, 3, -1, -1, 4, -1}},
        {2, {0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 12}, {0, 1, 2, 3, 4, 5, 6, 7, -1, 8, 9, -1}},
        {5, {}, {}},
    };
    for (const SCase &c : acase) {
        SCOPED_TRACE(c.detail);
        g_graphicssettings.m_terrainDetail = c.detail;
        CTerrain terrain;
        ASSERT_EQ(terrain.m_aryLevel.size(), c.akind.size());
        for (size_t i = 0; i < c.akind.size(); ++i) {
            const SClipmapLevel &level = terrain.m_aryLevel[i];
            EXPECT_EQ(level.kind, c.akind[i]);
            EXPECT_EQ(level.slot, c.aslot[i]);
            EXPECT_EQ(level.size, c.akind[i] == 12 ? 512 : 2048);
            EXPECT_EQ(level.fDirty, 1);
            // Centred on the origin: the region straddles 0 in both axes, four pieces.
            EXPECT_EQ(level.rc.x0, -level.size / 2);
            EXPECT_EQ(level.cPending, 4);
        }
        EXPECT_EQ(terrain.PCoverageLevel() != nullptr, !c.akind.empty());
    }
    g_graphicssettings.m_terrainDetail = detailSaved;
}

TEST(ClipmapLevel, MovesQueueTheStripsThatComeIntoView)
{
    struct SCase
    {
        float x, y;
        SClipmapRect rc;
        std::vector<SClipmapRect> arcPending;
    };
    const SCase acase[] = {
        {1024 + 63, 1024 - 63, {0, 0, 2048, 2048}, {}},                       // inside the window
        {1024 + 64, 1024, {64, 0, 2112, 2048}, {{2048, 0, 2112, 2048}}},     // one step right
        {1024 - 64, 1024, {-64, 0, 1984, 2048}, {{-64, 0, 0, 2048}}},        // one step left
        {1024 + 64, 1024 + 128, {64, 128, 2112, 2176},                       // diagonal: no overlap
         {{2048, 128, 2112, 2048}, {2048, 2048, 2112, 2176}, {64, 2048, 2048, 2176}}},
        {1024 + 5000, 1024, {4992, 0, 7040, 2048},                           // past the size: whole
         {{4992, 0, 6144, 2048}, {6144, 0, 7040, 2048}}},
    };
    for (const SCase &c : acase) {
        SCOPED_TRACE(c.x);
        SClipmapLevel level = Settled();
        level.MoveTo(c.x, c.y);
        EXPECT_TRUE(level.rc == c.rc) << level.rc.x0 << " " << level.rc.y0;
        const std::vector<SClipmapRect> arc = Pending(level);
        ASSERT_EQ(arc.size(), c.arcPending.size());
        for (size_t i = 0; i < arc.size(); ++i)
            EXPECT_TRUE(arc[i] == c.arcPending[i]) << i << ": " << arc[i].x0 << " " << arc[i].y0 << " "
                                                   << arc[i].x1 << " " << arc[i].y1;
    }
}

TEST(ClipmapLevel, RectanglesSplitAtTheWrapOnly)
{
    SClipmapLevel level = Settled();
    level.AddDirtyRect({100, 200, 300, 400});
    EXPECT_EQ(level.cPending, 1);
    level.AddDirtyRect({2000, -10, 2100, 10}); // crosses 2048 in x and 0 in y
    const std::vector<SClipmapRect> arc = Pending(level);
    ASSERT_EQ(arc.size(), 5u);
    EXPECT_TRUE(arc[1] == (SClipmapRect{2000, -10, 2048, 0}));
    EXPECT_TRUE(arc[2] == (SClipmapRect{2000, 0, 2048, 10}));
    EXPECT_TRUE(arc[3] == (SClipmapRect{2048, -10, 2100, 0}));
    EXPECT_TRUE(arc[4] == (SClipmapRect{2048, 0, 2100, 10}));
    // Two more pieces would pass the six: the whole region is queued instead.
    level.AddDirtyRect({-5, 100, 5, 200});
    ASSERT_EQ(level.cPending, 1);
    EXPECT_TRUE(level.arcPending[0] == level.rc);
}

TEST(ClipmapLevel, DrawnLevelsSettleAtTheFrameEnd)
{
    EXPECT_FALSE(FAnyClipmapLevelDirty()); // no terrain
    CTerrain terrain;
    ASSERT_FALSE(terrain.m_aryLevel.empty());
    g_pterrain = &terrain;
    EXPECT_TRUE(FAnyClipmapLevelDirty());
    terrain.m_aiUpdateLevel[0] = 0;
    terrain.m_cUpdateLevel = 1;
    ResetClipmapUpdates();
    EXPECT_EQ(terrain.m_aryLevel[0].fDirty, 0);
    EXPECT_EQ(terrain.m_aryLevel[0].cPending, 0);
    EXPECT_TRUE(terrain.m_aryLevel[0].rcPrev == terrain.m_aryLevel[0].rc);
    EXPECT_EQ(terrain.m_cUpdateLevel, 0);
    for (size_t i = 0; i < terrain.m_aryLevel.size(); ++i) {
        terrain.m_aiUpdateLevel[0] = int32_t(i);
        terrain.m_cUpdateLevel = 1;
        ResetClipmapUpdates();
    }
    EXPECT_FALSE(FAnyClipmapLevelDirty());
    // A tier change rebuilds the levels at the next frame end, all dirty again.
    TerrainDetailChanged();
    EXPECT_FALSE(FAnyClipmapLevelDirty());
    ResetClipmapUpdates();
    EXPECT_TRUE(FAnyClipmapLevelDirty());
    g_pterrain = nullptr;
}
