#include "warpharness.h"
#include "ne/environ/terrain.h"
#include "ne/environ/terraindata.h"
#include "ne/environ/terrainresources.h"

// The terrain's tile requests wait out a warp and follow its arrival at once.

namespace {

using namespace qmwarp;

TEST_F(WarpTrace, TheTerrainAsksForItsTilesAsTheWarpLetsGo)
{
    STerrainNode node = {0, 0, 513, 513, 0x7e01, nullptr, 0, {-1, -1, -1, -1}, 0};
    STerrainData data;
    data.m_anode = &node;
    data.m_cNode = 1;
    g_terrainres.BuildTileTable(&data);
    CTerrain terrain;
    terrain.Activate();

    SetCurrent("game.sprig", "fixture_a");
    ASSERT_TRUE(FRequest("game.sprig", "fixture_a"));
    Frame();
    ASSERT_EQ(g_worldmgr.m_cWarp, 1);
    terrain.UpdateTileRequests();
    EXPECT_EQ(terrain.m_cTileRequested, 0) << "held while the warp runs";
    ASSERT_TRUE(FRunToEnd());
    EXPECT_EQ(terrain.m_cTileRequested, 1) << "asked as the hold was given back, with no frame tick";

    terrain.Deactivate();
    g_terrainres.ClearTileTable();
}

} // namespace
