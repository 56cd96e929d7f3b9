#include "ne/environ/environpacks.h"
#include "ne/environ/terraindata.h"
#include "ne/environ/terrainnodeloaded.h"
#include "ne/environ/terrainresources.h"
#include "ne/file/pack.h"
#include "ne/file/texman.h"
#include "ne/reflect/classrec.h"
#include "tests/support/loadhook.h"

#include <gtest/gtest.h>

namespace {

constexpr uint64_t khashRoot = 0x7001;
constexpr uint64_t khashFine = 0x7002;

// A terrain of two nodes: a level-1 root over cells [0, 1025) and a level-0 child.
struct STerrainScene
{
    STerrainNode anode[2];
    STerrainData data;
    STexmanPartGroup group = {};
    STexmanStreamDesc desc = {0, &group, nullptr, 1};

    STerrainScene()
    {
        anode[0] = {0, 0, 1025, 1025, khashRoot, nullptr, 0, {1, -1, -1, -1}, 0};
        anode[1] = {-512, 512, 1, 1025, khashFine, nullptr, 0, {-1, -1, -1, -1}, 0};
        data.m_anode = anode;
        data.m_cNode = 2;
    }
};

// A tile record made by its class and entered by its after-load hook, as a pack does.
struct STileRecord
{
    STerrainNodeLoaded &rec;
    explicit STileRecord(CPack *ppack, const STexmanStreamDesc *pdesc)
        : rec(*static_cast<STerrainNodeLoaded *>(g_aclassrec[kcidTerrainNodeLoaded].m_pfnCreate(nullptr)))
    {
        rec.m_ppackOwner = ppack;
        rec.m_texpending.pstreamdesc = pdesc;
        RunHook(&rec, kslotActivate);
    }
    ~STileRecord() { g_aclassrec[kcidTerrainNodeLoaded].m_pfnDestroy(&rec); }
};

class TerrainTiles : public ::testing::Test
{
protected:
    void SetUp() override { g_texman.Init(); }
    void TearDown() override
    {
        g_terrainres.ClearTileTable();
        g_terrainres.m_mapTileRecord.clear();
        g_texman.Shutdown();
    }
};

// A tile pack that existed before the data finds its node, is placed at its centre, and binds its
// record (and the record's streaming instance) only from state 5 on; the ready flag follows 6.
TEST_F(TerrainTiles, TilePacksFollowTheirStatesThroughTheTable)
{
    STerrainScene scene;
    CPack pack(khashFine, 24);
    EXPECT_EQ(pack.m_wBinding, 0u);
    g_terrainres.BuildTileTable(&scene.data);
    EXPECT_EQ(pack.m_wBinding, (2u << 16) | 1u);
    EXPECT_EQ(g_terrainres.FindNodeByPackHash(khashRoot), 0);
    ASSERT_EQ(g_terrainres.m_aryTile.size(), 2u);
    ASSERT_EQ(g_terrainres.m_mapLevel0.size(), 1u);
    const STerrainLevel0Node &fine = g_terrainres.m_mapLevel0.begin()->second;
    EXPECT_EQ(fine.iNode, 1);
    EXPECT_EQ(fine.gx, -1); // floor(-256 / 512): grid squares below 0 round down
    EXPECT_EQ(fine.gy, 1);

    STileRecord tile(&pack, &scene.desc);
    const int32_t cPackBefore = g_terrainres.m_cTilePack;
    struct SStep
    {
        int32_t stateNew;
        bool fBound;
        uint8_t fReady;
    } astep[] = {{4, false, 0}, {5, true, 0}, {6, true, 1}, {5, true, 0}, {4, false, 0}, {0, false, 0}};
    int32_t stateOld = 0;
    for (const SStep &step : astep) {
        g_terrainres.OnPackStateChanged(&pack, stateOld, step.stateNew);
        stateOld = step.stateNew;
        EXPECT_EQ(g_terrainres.PTile(1), step.fBound ? &tile.rec : nullptr) << step.stateNew;
        EXPECT_EQ(g_terrainres.m_aryTile[1].fReady, step.fReady) << step.stateNew;
        EXPECT_EQ(tile.rec.m_texpending.iInstance >= 0, step.fBound) << step.stateNew;
        EXPECT_EQ(g_texman.m_ainst.size(), step.fBound ? 1u : 0u) << step.stateNew;
        EXPECT_EQ(g_terrainres.m_cTilePack, cPackBefore + (step.stateNew != 0 ? 1 : 0));
    }
    // The centre of cells [-512, 1) x [512, 1025).
    EXPECT_FLOAT_EQ(pack.m_matPlacement[12], -512.0f * 19.53125f);
    EXPECT_FLOAT_EQ(pack.m_matPlacement[13], 1536.0f * 19.53125f);
    EXPECT_EQ(g_texman.m_ainst.size(), 0u);
    EXPECT_EQ(g_terrainres.PTile(-1), nullptr);
    EXPECT_EQ(g_terrainres.PTile(2), nullptr);
}

TEST_F(TerrainTiles, APackTheDataDoesNotNameIsIgnored)
{
    STerrainScene scene;
    g_terrainres.BuildTileTable(&scene.data);
    CPack pack(0x7999, 25);
    STileRecord tile(&pack, &scene.desc);
    EXPECT_EQ(pack.m_wBinding, 0u);
    g_terrainres.OnPackStateChanged(&pack, 4, 6);
    EXPECT_EQ(g_terrainres.PTile(0), nullptr);
    EXPECT_EQ(g_terrainres.PTile(1), nullptr);
    EXPECT_TRUE(g_texman.m_ainst.empty());
}

// A record that goes while still bound, or a table that goes under bound records, leaves no
// instance behind pointing at unloaded pack data.
TEST_F(TerrainTiles, UnloadingLeavesNoInstanceOfAGoneRecord)
{
    STerrainScene scene;
    g_terrainres.BuildTileTable(&scene.data);
    CPack packRoot(khashRoot, 25);
    CPack packFine(khashFine, 24);
    STileRecord tileRoot(&packRoot, &scene.desc);
    STileRecord tileFine(&packFine, &scene.desc);
    g_terrainres.OnPackStateChanged(&packRoot, 4, 5);
    g_terrainres.OnPackStateChanged(&packFine, 4, 5);
    ASSERT_EQ(g_texman.m_ainst.size(), 2u);

    RunHook(&tileRoot.rec, kslotDeactivate);
    EXPECT_EQ(g_terrainres.PTile(0), nullptr);
    EXPECT_EQ(tileRoot.rec.m_texpending.iInstance, -1);
    EXPECT_EQ(tileFine.rec.m_texpending.iInstance, 0); // moved into the freed place
    EXPECT_EQ(g_terrainres.m_mapTileRecord.count(khashRoot), 0u);

    g_terrainres.ClearTileTable();
    EXPECT_TRUE(g_texman.m_ainst.empty());
    EXPECT_EQ(packFine.m_wBinding, 0u);
    EXPECT_EQ(g_terrainres.FindNodeByPackHash(khashFine), -1);
    g_terrainres.OnPackStateChanged(&packFine, 5, 4); // no longer heard
    EXPECT_TRUE(g_terrainres.m_aryTile.empty());
}

} // namespace
