#include "warpharness.h"

#include "ne/core/namedigest.h"
#include "ne/environ/environment.h"
#include "ne/online/safespawntable.h"
#include "ne/profile/playerprofile.h"
#include "ne/world/gamemode.h"

// Where a warp that names no arrival puts the hero: the slot's respawn record, the slot's saved
// positions or the safe places; and what the arrival leaves in the profile.

namespace {

using namespace qmwarp;

SXform XformAt(float x, float y)
{
    return SXform{{SVec4{1, 0, 0, 0}, SVec4{0, 1, 0, 0}, SVec4{0, 0, 1, 0}, SVec4{x, y, 0, 1}}};
}

class WarpArrivalSources : public WarpTrace
{
protected:
    void SetUp() override
    {
        WarpTrace::SetUp();
        g_gamestate.SetSlotKey({kGamemodeStory, HashNameNoCase("fixture_a")});
        SetCurrent("game.sprig", "fixture_a");
        CWarpRequest::s_pfnStateEntered = [](const CWarpRequest *preq, int32_t state) {
            if (state == WARPSTATE_SetTransforms) {
                s_xfArrival = preq->m_params.xfArrival;
                s_cRegionArrived = g_environment.m_aregion.C();
                s_fRegionAtArrival = s_cRegionArrived == 1 && g_environment.m_aregion[0].id == preq->m_idRegion &&
                                     g_environment.m_aregion[0].pos[0] == s_xfArrival.row[3].x;
            }
        };
    }
    void TearDown() override
    {
        CWarpRequest::s_pfnStateEntered = nullptr;
        g_safespawntable.Clear();
        WarpTrace::TearDown();
    }

    // Warps within the fixture world; the arrival position it chose.
    SVec4 PosArrival(uint32_t grf2 = 0)
    {
        SWarpParams params;
        params.strSprigName = CStr("game.sprig");
        params.strWorldName = CStr("fixture_a");
        SWarpOptions options;
        options.grf2 = grf2;
        s_xfArrival = SXform{};
        s_xfArrival.row[3] = SVec4{-1, -1, -1, 0};
        EXPECT_TRUE(g_worldmgr.RequestWarp(params, options));
        EXPECT_TRUE(FRunToEnd());
        return s_xfArrival.row[3];
    }

    static SXform s_xfArrival;
    static inline int s_cRegionArrived = 0;
    static inline bool s_fRegionAtArrival = false;
};

SXform WarpArrivalSources::s_xfArrival;

TEST_F(WarpArrivalSources, RespawnRecordIsTakenOnceAndTheArrivalIsSavedAsTheNewestPosition)
{
    SSaveSlot *pslot = g_gamestate.PSlot();
    ASSERT_NE(pslot, nullptr);
    pslot->m_axfRespawn[3][0] = 120.0f;
    pslot->m_axfRespawn[3][1] = -40.0f;
    pslot->m_axfRespawn[3][2] = 7.0f;
    pslot->m_iRespawn = 0;
    pslot->m_fRespawn = 1;
    g_safespawntable.Add(XformAt(5, 5));

    const SVec4 pos = PosArrival();
    EXPECT_EQ(pos.x, 120.0f);
    EXPECT_EQ(pos.y, -40.0f);
    EXPECT_EQ(pos.z, 7.0f);
    EXPECT_EQ(g_netsession.m_recArrival.xf.row[3].x, 120.0f) << "the co-op session holds the local arrival";
    EXPECT_TRUE(s_fRegionAtArrival) << "one region around the arrival while the warp places the hero";
    EXPECT_EQ(g_environment.m_aregion.C(), 0) << "the warp gives its region back when it settles";
    pslot = g_gamestate.PSlot();
    ASSERT_NE(pslot, nullptr);
    EXPECT_EQ(pslot->m_fRespawn, 0) << "the respawn record is used up";
    EXPECT_EQ(pslot->m_iRespawn, -1);
    ASSERT_EQ(pslot->m_ringPos.m_c, 1);
    const SRingPosEntry &entry = pslot->m_ringPos.m_aentry[pslot->m_ringPos.m_iHead];
    EXPECT_EQ(entry.m_av[0], 120.0f);
    EXPECT_EQ(entry.m_av[1], -40.0f);

    // The next warp comes back to the saved position rather than the farther safe place.
    const SVec4 posAgain = PosArrival();
    EXPECT_EQ(posAgain.x, 120.0f);
    EXPECT_EQ(posAgain.y, -40.0f);
}

TEST_F(WarpArrivalSources, SafePlaceIsTheFallbackUnlessTheWarpForbidsIt)
{
    struct SCase
    {
        const char *pszName;
        uint32_t grf2;
        float xWant;
    };
    const SCase acase[] = {
        {"nearest safe place", 0, 300.0f},
        {"safe places forbidden: the origin", kgrf2WarpNoSafeSpawn, 0.0f},
    };
    for (const SCase &c : acase) {
        g_safespawntable.Clear();
        g_safespawntable.Add(XformAt(900, 0));
        g_safespawntable.Add(XformAt(300, 0));
        g_gamestate.PSlot()->m_ringPos.Clear();
        EXPECT_EQ(PosArrival(c.grf2).x, c.xWant) << c.pszName;
    }
}

TEST_F(WarpArrivalSources, SafePlaceFirstBeatsANearerSavedPosition)
{
    g_gamestate.PSlot()->m_ringPos.PushFront({{10, 0, 0, 0}, 0, 1});
    g_safespawntable.Add(XformAt(300, 0));
    EXPECT_EQ(PosArrival().x, 10.0f);
    g_gamestate.PSlot()->m_ringPos.PushFront({{10, 0, 0, 0}, 0, 1});
    EXPECT_EQ(PosArrival(kgrf2WarpSafeSpawnFirst).x, 300.0f);
}

} // namespace
