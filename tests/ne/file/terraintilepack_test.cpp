#include "ne/environ/terrain.h"
#include "ne/environ/terraindata.h"
#include "ne/environ/terrainnodeloaded.h"
#include "ne/environ/terrainresources.h"
#include "ne/file/famgr.h"
#include "ne/file/pack.h"
#include "ne/file/packset.h"
#include "ne/file/packticket.h"
#include "ne/file/pagepools.h"
#include "tests/ne/file/packfixture.h"

#include <chrono>
#include <climits>
#include <gtest/gtest.h>
#include <thread>

namespace {

constexpr int8_t kkindSmallTerrainNode = 24;

// A terrain of one level-0 tile whose pack carries two tile records.
class TerrainTilePack : public ::testing::Test
{
protected:
    TerrainTilePack()
    {
        qmtest::EnsurePackMemory();
        g_terrainres.Init(); // its pack listener
        m_node = {0, 0, 513, 513, uint64_t(HashName("testpack/tile0")), nullptr, 0, {-1, -1, -1, -1}, 0};
        m_data.m_anode = &m_node;
        m_data.m_cNode = 1;
        g_terrainres.BuildTileTable(&m_data);
    }
    ~TerrainTilePack() override
    {
        m_terrain.Deactivate();
        g_terrainres.ClearTileTable();
        g_packpagepools.RunDeferredReleases();
    }

    // Frames as the main loop runs them: the packs step, then the terrain commits its uploads.
    // Whether the pack reached the public state within the frames.
    bool FRunFrames(CPack *ppack, int32_t statePublic, int cFrame)
    {
        for (int i = 0; i < cFrame && ppack->m_statePublic != statePublic; ++i) {
            g_packpagepools.RunDeferredReleases();
            g_packset.m_usNow = FaNowUs();
            g_packset.m_tickSliceDeadline = LLONG_MAX;
            g_packset.ProcessTickets();
            g_packset.m_tickSliceDeadline = 0;
            if (g_pterrain)
                g_pterrain->CommitTileUploads(nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            AdvancePackFrame();
        }
        return ppack->m_statePublic == statePublic;
    }

    void Unload(CPack *ppack)
    {
        ASSERT_EQ(qmtest::LoadPackTo(ppack, kstatePackUnloaded), CPackTicket::kResultReached);
        EXPECT_EQ(g_terrainres.PTile(0), nullptr);
        g_packpagepools.RunDeferredReleases();
        CBasic *pbasic = ppack;
        DropObjectRef(&pbasic);
    }

    STerrainNode m_node;
    STerrainData m_data;
    CTerrain m_terrain;
    qmtest::CMountedPacks m_packs{
        "gapack_tile.tbarc",
        {{"testpack/tile0.xpps",
          qmtest::PackBytes(qmtest::TestPack(kkindSmallTerrainNode, "", kcidTerrainNodeLoaded))}}};
};

// With a terrain active the loaded tile pack waits until its tile is resident, then spawns.
TEST_F(TerrainTilePack, ATilePackSpawnsOnceItsTileIsResident)
{
    ASSERT_EQ(m_packs.m_status, 0);
    m_terrain.Activate();
    CPack *ppack = PPackFindOrCreate(&g_packset, "testpack/tile0", kkindSmallTerrainNode);
    ASSERT_EQ(ppack->m_wBinding, 2u << 16) << "bound to node 0 of the terrain's table";
    CPackTicket *pticket = PPackTicketNew(&g_packset, ppack, kstatePackSpawned, kusFaClockOrigin, 5);

    ASSERT_TRUE(FRunFrames(ppack, kstatePackSpawning, 5000));
    const STerrainNodeLoaded *prec = g_terrainres.PTile(0);
    ASSERT_NE(prec, nullptr) << "the record's hook entered it before the pack reached 5";
    EXPECT_EQ(prec->m_ppackOwner, ppack);
    EXPECT_EQ(ppack->m_state, 18) << "waiting for its tile";
    EXPECT_FALSE(m_terrain.FTileResident(0));

    ASSERT_TRUE(FRunFrames(ppack, kstatePackSpawned, 10));
    EXPECT_TRUE(m_terrain.FTileResident(0));
    EXPECT_EQ(m_terrain.FindTile(10, 10, nullptr, 0), 0);
    EXPECT_EQ(m_terrain.PTileAt({100.0f, 100.0f, 0, 1}, 0), prec);
    EXPECT_EQ(g_terrainres.m_aryTile[0].fReady, 1);
    EXPECT_EQ(pticket->m_result, CPackTicket::kResultReached);
    ReleasePackTicket(&pticket);

    Unload(ppack);
    EXPECT_FALSE(m_terrain.FTileResident(0));
    EXPECT_EQ(m_terrain.m_aryTileSlot[0], -1);
}

// With no terrain active nothing uploads tiles, so a tile pack does not wait for one.
TEST_F(TerrainTilePack, WithoutATerrainATilePackSpawnsAtOnce)
{
    ASSERT_EQ(m_packs.m_status, 0);
    CPack *ppack = PPackFindOrCreate(&g_packset, "testpack/tile0", kkindSmallTerrainNode);
    ASSERT_EQ(qmtest::LoadPackTo(ppack, kstatePackSpawned), CPackTicket::kResultReached);
    EXPECT_NE(g_terrainres.PTile(0), nullptr);
    Unload(ppack);
}

} // namespace
