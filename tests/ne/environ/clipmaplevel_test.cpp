#include "ne/environ/clipmaplevel.h"
#include "ne/camera/view.h"
#include "ne/environ/terrain.h"
#include "ne/environ/terraindata.h"
#include "ne/environ/terrainnodeloaded.h"
#include "ne/environ/terrainresources.h"
#include "ne/environ/wetnessrenderer.h"
#include "ne/render/graphicssettings.h"
#include "ne/world/worldmgr.h"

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

namespace {

// An active terrain over one loaded 513-sample tile, the focus at a fixed point.
class ClipmapSchedule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_aNode.push_back({0, 0, 513, 513, 0x300, nullptr, 0, {-1, -1, -1, -1}, 0});
        m_data.m_anode = m_aNode.data();
        m_data.m_cNode = 1;
        g_terrainres.BuildTileTable(&m_data);
        m_terrain.Activate();
        m_idFocus = g_terrainres.AddFocus({5000.0f, 5000.0f, 0.0f, 1.0f});
    }
    void TearDown() override
    {
        g_terrainres.RemoveFocus(m_idFocus);
        g_terrainres.m_aryTile[0].prec = nullptr;
        m_terrain.Deactivate();
        g_terrainres.ClearTileTable();
        CWetnessRenderer::s_flPuddleLevel = 0.0f;
    }
    void Frame()
    {
        m_terrain.ScheduleClipmapUpdates();
        m_aiLast.assign(m_terrain.m_aiUpdateLevel, m_terrain.m_aiUpdateLevel + m_terrain.m_cUpdateLevel);
        ResetClipmapUpdates();
    }

    std::vector<STerrainNode> m_aNode;
    STerrainData m_data;
    STerrainNodeLoaded m_rec;
    CTerrain m_terrain;
    int32_t m_idFocus = -1;
    std::vector<int32_t> m_aiLast;
};

} // namespace

TEST_F(ClipmapSchedule, NothingWithoutTheRootTile)
{
    m_terrain.ScheduleClipmapUpdates();
    EXPECT_EQ(m_terrain.m_cUpdateLevel, 0);
    EXPECT_TRUE(FAnyClipmapLevelDirty());
}

TEST_F(ClipmapSchedule, DirtyLevelsFirstThenTheRefreshSweep)
{
    g_terrainres.m_aryTile[0].prec = &m_rec;
    m_terrain.ScheduleClipmapUpdates();
    ASSERT_EQ(m_terrain.m_cUpdateLevel, 1);
    EXPECT_EQ(m_terrain.m_aiUpdateLevel[0], 0); // the round robin starts below 1
    const SClipmapLevel &level0 = m_terrain.m_aryLevel[0];
    EXPECT_EQ(level0.iDrawItemFirst, 0);
    ASSERT_GT(level0.cPending, 0);
    // The first rectangle's view looks down on its centre.
    const SClipmapRect &rc = level0.arcPending[0];
    EXPECT_FLOAT_EQ(m_terrain.m_apviewClipmap[0]->GetPos().x, float(rc.x0 + rc.x1) * 0.5f * level0.texel);
    EXPECT_EQ(m_terrain.m_apviewClipmap[0]->GetPos().z, 500000.0f);
    EXPECT_FLOAT_EQ(m_terrain.m_apviewClipmap[0]->m_mpProj.row[0].x, 2.0f / (float(rc.x1 - rc.x0) * level0.texel));
    // The coverage follows the coverage level; a point counts once this and last frame's areas
    // both hold it.
    SAabb aabb;
    m_terrain.PCoverageLevel()->GetWorldRect(&aabb);
    EXPECT_EQ(m_terrain.m_aabbCover.max.x, aabb.max.x);
    const SVec4 posIn = {aabb.max.x, aabb.min.y, 0, 1};
    EXPECT_FALSE(m_terrain.FIsInsideClipmapCoverage(posIn)); // the previous area is still empty
    m_terrain.ScheduleClipmapUpdates();
    EXPECT_TRUE(m_terrain.FIsInsideClipmapCoverage(posIn)); // bounds included
    EXPECT_FALSE(m_terrain.FIsInsideClipmapCoverage({aabb.max.x + 1.0f, 0, 0, 1}));
    ResetClipmapUpdates();

    // Every level is drawn once, one a frame, then none is dirty.
    for (size_t i = 0; i < m_terrain.m_aryLevel.size() && FAnyClipmapLevelDirty(); ++i)
        Frame();
    EXPECT_FALSE(FAnyClipmapLevelDirty());

    // A still focus: the sweep redraws one piece of one cell of a level a frame, all 36 cells
    // (cut at the wrap into more pieces) before it goes on to the next level.
    const auto framesOnLevel = [this] {
        Frame();
        const int32_t iLevel = m_aiLast.empty() ? -1 : m_aiLast[0];
        int c = 1;
        for (; c < 1000; ++c) {
            m_terrain.ScheduleClipmapUpdates();
            EXPECT_EQ(m_terrain.m_cUpdateLevel, 1);
            EXPECT_EQ(m_terrain.m_aryLevel[size_t(m_terrain.m_aiUpdateLevel[0])].cPending, 1);
            const bool fNext = m_terrain.m_aiUpdateLevel[0] != iLevel;
            ResetClipmapUpdates();
            if (fNext)
                break;
        }
        return c;
    };
    framesOnLevel(); // wherever the sweep stood
    const int cFrame = framesOnLevel();
    EXPECT_GE(cFrame, 36);
    EXPECT_LT(cFrame, 1000);
}

TEST_F(ClipmapSchedule, AResetVisitsLevelZeroFirstAndAnUnsettledPuddleRedrawsTheHeightLevel)
{
    g_terrainres.m_aryTile[0].prec = &m_rec;
    for (size_t i = 0; i <= m_terrain.m_aryLevel.size(); ++i)
        Frame();
    ASSERT_FALSE(FAnyClipmapLevelDirty());
    // Far away: every level must move. With a camera reset level 0 goes first.
    g_terrainres.RemoveFocus(m_idFocus);
    m_idFocus = g_terrainres.AddFocus({900000.0f, 0.0f, 0.0f, 1.0f});
    CView view;
    view.m_fResetRequested = 1;
    CView *pviewSaved = g_worldmgr.m_pviewFirst;
    g_worldmgr.m_pviewFirst = &view;
    m_terrain.ScheduleClipmapUpdates();
    ASSERT_GE(m_terrain.m_cUpdateLevel, 1);
    EXPECT_EQ(m_terrain.m_aiUpdateLevel[0], 0);
    // The puddle level is settled (0 = 0): the height level follows as the second level.
    ASSERT_EQ(m_terrain.m_cUpdateLevel, 2);
    const int32_t iHeight = int32_t(m_terrain.PHeightLevel() - m_terrain.m_aryLevel.data());
    EXPECT_EQ(m_terrain.m_aiUpdateLevel[1], iHeight);
    ResetClipmapUpdates();

    // Unsettled puddles on a restart: the whole height level is queued and the level snaps.
    CWetnessRenderer::s_flPuddleLevel = 0.5f;
    view.m_fResetRequested = 1;
    m_terrain.ScheduleClipmapUpdates();
    EXPECT_TRUE(CWetnessRenderer::FPuddleLevelSettled());
    bool fHeight = false;
    for (int32_t k = 0; k < m_terrain.m_cUpdateLevel; ++k)
        fHeight |= m_terrain.m_aiUpdateLevel[k] == iHeight;
    EXPECT_TRUE(fHeight);
    const SClipmapLevel &levelHeight = *m_terrain.PHeightLevel();
    int64_t cTexel = 0;
    for (int32_t r = 0; r < levelHeight.cPending; ++r) {
        const SClipmapRect &rc = levelHeight.arcPending[r];
        cTexel += int64_t(rc.x1 - rc.x0) * (rc.y1 - rc.y0);
    }
    EXPECT_EQ(cTexel, int64_t(levelHeight.size) * levelHeight.size);
    ResetClipmapUpdates();
    g_worldmgr.m_pviewFirst = pviewSaved;
}
