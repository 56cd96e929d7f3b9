#include "warpharness.h"

#include "ne/math/xform.h"
#include "ne/mission/taskgraphimage.h"
#include "ne/mission/taskgraphmgr.h"
#include "tools/tgc/tgc.h"
#include "ne/world/warparrival.h"

#include <cmath>
#include <string>
#include <vector>

// The warp's timed waits under an injected clock, the arrival choice and the live-warp queries.

namespace {

using namespace qmwarp;

class WarpWait : public WarpTrace
{
protected:
    // Runs frames until the front request is past the state or the seconds run out; the
    // seconds spent.
    double SecondsIn(int32_t state, double secondsMax)
    {
        double seconds = 0.0;
        while (seconds < secondsMax && !g_worldmgr.m_apwproc.FEmpty() &&
               static_cast<CWarpRequest *>(g_worldmgr.m_apwproc[0])->m_state <= state) {
            Frame();
            seconds += 1.0 / 30.0;
        }
        return seconds;
    }
};

TEST_F(WarpWait, UnresolvedPeerAddressHoldsTheWarpForFiveSecondsAtMost)
{
    SetCurrent("game.sprig", "fixture_a");
    g_netsession.m_aaddrPending = {0x7f000001};
    g_netsession.m_tickAddrPending = g_frameclock.m_aclk[CLOCKK_Game].m_tick;
    ASSERT_TRUE(FRequest("game.sprig", "fixture_a"));
    const double seconds = SecondsIn(WARPSTATE_WaitForNetConnection, 20.0);
    EXPECT_GE(seconds, 5.0 - 0.1);
    EXPECT_LE(seconds, 5.0 + 0.2);
    EXPECT_EQ(g_netsession.m_tickAddrPending, TICK_NEVER);

    // A resolved address lets it go on at once.
    ASSERT_TRUE(FRunToEnd());
    g_netsession.m_aaddrPeer = {0x7f000001};
    g_netsession.m_tickAddrPending = g_frameclock.m_aclk[CLOCKK_Game].m_tick;
    ASSERT_TRUE(FRequest("game.sprig", "fixture_a"));
    EXPECT_LT(SecondsIn(WARPSTATE_WaitForNetConnection, 20.0), 1.0);
    g_netsession.m_aaddrPeer.clear();
}

TEST_F(WarpWait, SpawnRecordRequestIsSentAgainOncePerSecondUntilTheHostAnswers)
{
    SetCurrent("game.sprig", "fixture_a");
    g_netsession.m_stateConnection = 5;
    g_netsession.m_fHostRecord = 1;
    g_netsession.m_wHostReady = 1;
    g_netsession.m_abHostWorldId[0] = 1;
    g_netsession.m_cSpawnRecordRequest = 0;
    ASSERT_TRUE(FRequest("game.sprig", "fixture_a", 0x20108000));
    SecondsIn(WARPSTATE_WaitForNetPosition - 1, 20.0);
    ASSERT_EQ(PFront()->m_state, WARPSTATE_WaitForNetPosition);
    const int cSentBefore = g_netsession.m_cSpawnRecordRequest;
    SecondsIn(WARPSTATE_Done, 3.5);
    EXPECT_EQ(PFront()->m_state, WARPSTATE_WaitForNetPosition);
    EXPECT_EQ(g_netsession.m_cSpawnRecordRequest - cSentBefore, 3);
    // The host's answer places the client by the record of its own slot, mounted, on the ground.
    static struct
    {
        SXform xfArrival;
        int32_t arrivalMode, iArrivalItem, groundSnap, viewResetLevel;
        uint8_t bArrival;
        SVec4 vecViewReset;
    } s_paramsArrived;
    CWarpRequest::s_pfnStateEntered = [](const CWarpRequest *preq, int32_t state) {
        if (state != WARPSTATE_SetTransforms)
            return;
        const SWarpParams &params = preq->m_params;
        s_paramsArrived = {params.xfArrival, params.arrivalMode, params.iArrivalItem, params.groundSnap,
                           params.viewResetLevel, params.bArrival, params.vecViewReset};
    };
    const int8_t slot = g_netsession.LocalSlot();
    ASSERT_GE(slot, 0);
    SArrivalSpawnRecord rec;
    rec.xf.row[0] = SVec4{0, 1, 0, 0};
    rec.xf.row[1] = SVec4{-1, 0, 0, 0};
    rec.xf.row[2] = SVec4{0, 0, 1, 0};
    rec.xf.row[3] = SVec4{300, 40, 0, 1};
    rec.mode = 2;
    rec.iItem = 5;
    rec.fMounted = 1;
    rec.bArrival = 0;
    rec.flView1 = 0.25f;
    rec.flView2 = 0.5f;
    g_netsession.m_arecHostSpawn[slot] = rec;
    g_netsession.m_arecHostSpawn[(slot + 1) % kcNetMemberSlot].xf.row[3] = SVec4{-900, 0, 0, 1};
    g_netsession.m_fHostAnswer = 1;
    ASSERT_TRUE(FRunToEnd());
    EXPECT_EQ(g_netsession.m_fHostWorldUsable, 1);
    EXPECT_EQ(s_paramsArrived.xfArrival.row[3].x, 300.0f);
    EXPECT_EQ(s_paramsArrived.xfArrival.row[0].y, 1.0f);
    EXPECT_EQ(s_paramsArrived.arrivalMode, 2);
    EXPECT_EQ(s_paramsArrived.iArrivalItem, 5);
    EXPECT_EQ(s_paramsArrived.bArrival, 0);
    EXPECT_EQ(s_paramsArrived.groundSnap, 1);
    EXPECT_EQ(s_paramsArrived.viewResetLevel, 2);
    EXPECT_EQ(s_paramsArrived.vecViewReset.y, 0.5f);
    EXPECT_EQ(g_netsession.m_stateSpawnRecord, -1) << "the handshake is over";
    g_netsession.m_abHostWorldId[0] = 0;
    for (SArrivalSpawnRecord &recHost : g_netsession.m_arecHostSpawn)
        recHost = SArrivalSpawnRecord();
    g_netsession.m_recArrival = SArrivalSpawnRecord();
}

TEST_F(WarpWait, LeaderboardQueryInFlightIsCancelledAfterTwoSeconds)
{
    SetCurrent("game.sprig", "fixture_a");
    g_leaderboardstate.m_state = CLeaderboardState::kstateQuerying;
    g_leaderboardstate.m_idQuery = 7;
    ASSERT_TRUE(FRequest("game.sprig", "fixture_a"));
    SecondsIn(WARPSTATE_WaitForTCSQuery - 1, 20.0);
    const double seconds = SecondsIn(WARPSTATE_WaitForTCSQuery, 20.0);
    EXPECT_GE(seconds, 2.0 - 0.1);
    EXPECT_LE(seconds, 2.0 + 0.2);
    EXPECT_EQ(g_leaderboardstate.m_idQuery, -1);
}

TEST_F(WarpWait, InstallStallIsReportedOnceAfterTenMinutesAboveTheThreshold)
{
    struct SCase
    {
        int64_t cRemaining;
        uint8_t fReportExpected;
    };
    for (const SCase &c : {SCase{587520, 0}, SCase{587521, 1}}) {
        SetCurrent("game.sprig", "fixture_a");
        g_installmgr.m_cRemaining = c.cRemaining;
        ASSERT_TRUE(FRequest("game.sprig", "fixture_a"));
        SecondsIn(WARPSTATE_FinishInstall - 1, 20.0);
        ASSERT_EQ(PFront()->m_state, WARPSTATE_FinishInstall);
        SecondsIn(WARPSTATE_FinishInstall, 599.0);
        EXPECT_EQ(PFront()->m_fStallReported, 0);
        SecondsIn(WARPSTATE_FinishInstall, 2.0);
        EXPECT_EQ(PFront()->m_fStallReported, c.fReportExpected) << c.cRemaining;
        // The report never ends the wait; the install does, and the warp then stops for the
        // player.
        EXPECT_EQ(PFront()->m_state, WARPSTATE_FinishInstall);
        g_installmgr.m_cRemaining = 0;
        SecondsIn(WARPSTATE_WaitForUserInput - 1, 20.0);
        EXPECT_EQ(PFront()->m_state, WARPSTATE_WaitForUserInput);
        PFront()->SetState(WARPSTATE_Done);
        ASSERT_TRUE(FRunToEnd());
    }
}

TEST_F(WarpWait, InstallWaitCoversTheChunksOfTheCurrentTasksExceptForTheTitleWorld)
{
    // a is available and lists chunks 1 and 2; b is not available yet, so its chunk 9 is not
    // waited for.
    std::vector<uint8_t> blob;
    std::string strError;
    ASSERT_TRUE(TgcCompile("inst a\ninst b\nelem a bits 06\nelem b bits 0002\nnext a b\nentry a\n", &blob,
                           &strError))
        << strError;
    CTaskGraphBlob graph;
    ASSERT_TRUE(graph.FLoad(blob.data(), blob.size()));
    ASSERT_TRUE(g_taskgraphmgr.Bind(graph.PImage(), graph.CbImage()));
    g_taskgraphmgr.GoLive(nullptr, 1);
    struct SCase
    {
        const char *pszWorld;
        std::vector<int32_t> achunk;
    };
    for (const SCase &c : {SCase{"fixture_a", {1, 2}}, SCase{"wispen_title", {}}}) {
        SetCurrent("game.sprig", "fixture_b");
        g_installmgr.m_cRemaining = 1; // holds the warp in the install wait
        ASSERT_TRUE(FRequest("game.sprig", c.pszWorld));
        SecondsIn(WARPSTATE_FinishInstall - 1, 20.0);
        ASSERT_EQ(PFront()->m_state, WARPSTATE_FinishInstall) << c.pszWorld;
        const CAry<int32_t> &arychunk = g_installmgr.m_waitWarp.arychunk;
        EXPECT_EQ(std::vector<int32_t>(arychunk.begin(), arychunk.end()), c.achunk) << c.pszWorld;
        g_installmgr.m_cRemaining = 0;
        PFront()->SetState(WARPSTATE_Done);
        ASSERT_TRUE(FRunToEnd());
    }
    g_taskgraphmgr.ResetTaskGraph();
}

TEST_F(WarpWait, DeferredCoopEventsAreHeldUntilArrivalAndCapped)
{
    SetCurrent("game.sprig", "fixture_a");
    ASSERT_TRUE(FRequest("game.sprig", "fixture_b"));
    const uint8_t abEvent[32] = {};
    // Not live yet: delivered at once.
    EXPECT_EQ(g_worldmgr.QueueCoopEventDuringWarp(abEvent, 0, 0, 1, 0, 0), CWorldManager::kcoopevDelivered);
    Frame();
    CWarpRequest *preq = PFront();
    ASSERT_LT(preq->m_state, WARPSTATE_LoadPackManifest);
    EXPECT_EQ(g_worldmgr.QueueCoopEventDuringWarp(abEvent, 0, 0, 1, 0, 0), CWorldManager::kcoopevDropped);
    for (int i = 0; i < CWarpRequest::kcevDeferredMax + 3; ++i)
        g_worldmgr.QueueCoopEventDuringWarp(abEvent, 0x8000, i, 1, 0, 0);
    EXPECT_EQ(preq->m_cevDeferred, CWarpRequest::kcevDeferredMax);
    EXPECT_EQ(preq->m_cevDropped, 3);
    EXPECT_EQ(preq->m_pevDeferred->value, CWarpRequest::kcevDeferredMax - 1); // newest first
    ASSERT_TRUE(FRunToEnd());
}

TEST_F(WarpWait, ArrivalWithoutAnyDataIsTheOriginSeenFromAfar)
{
    SetCurrent("game.sprig", "fixture_a");
    static SXform s_xfArrival, s_xfView;
    CWarpRequest::s_pfnStateEntered = [](const CWarpRequest *preq, int32_t state) {
        if (state == WARPSTATE_SetTransforms) {
            s_xfArrival = preq->m_params.xfArrival;
            s_xfView = preq->m_params.xfView;
        }
    };
    ASSERT_TRUE(FRequest("game.sprig", "fixture_a"));
    ASSERT_TRUE(FRunToEnd());
    const float aflIdentity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s_xfArrival.row[i].x, aflIdentity[i][0]);
        EXPECT_EQ(s_xfArrival.row[i].y, aflIdentity[i][1]);
        EXPECT_EQ(s_xfArrival.row[i].z, aflIdentity[i][2]);
    }
    EXPECT_EQ(s_xfView.row[3].x, 2000.0f);
    EXPECT_EQ(s_xfView.row[3].y, 0.0f);
    EXPECT_EQ(s_xfView.row[3].z, 500.0f);
    // One of its axes points at the origin.
    const float flLen = std::sqrt(2000.0f * 2000.0f + 500.0f * 500.0f);
    float dotBest = -1.0f;
    for (int i = 0; i < 3; ++i)
        dotBest = std::max(dotBest, (s_xfView.row[i].x * -2000.0f + s_xfView.row[i].z * -500.0f) / flLen);
    EXPECT_NEAR(dotBest, 1.0f, 1e-5f);
}

SArrivalCandidate Candidate(float x, float distance, uint8_t bPriority)
{
    SArrivalCandidate cand;
    cand.records.c = 1;
    cand.records.arec[0].xf.row[3] = SVec4{x, 0, 0, 1};
    cand.records.arec[0].mode = 7;
    cand.distance = distance;
    cand.bPriority = bPriority;
    return cand;
}

TEST(WarpArrival, ChoiceTakesPriorityThenDistanceThenANearerSavedPoint)
{
    const SVec4 posRef = {0, 0, 0, 1};
    struct SCase
    {
        const char *pszName;
        std::vector<SArrivalCandidate> acand;
        bool fSaved;
        float xSaved;
        bool fFallback;
        float dFallback;
        uint32_t grfSearch;
        float xExpected;
    };
    const SCase acase[] = {
        {"HigherPriorityBeatsNearer", {Candidate(10, 10, 1), Candidate(50, 50, 3)}, false, 0, false, 0, 0, 50},
        {"EqualPriorityNearerWins", {Candidate(30, 30, 2), Candidate(20, 20, 2)}, false, 0, false, 0, 0, 20},
        {"NearerSavedPointBeatsCandidate", {Candidate(30, 30, 2)}, true, 5, false, 0, 0, 5},
        {"FartherSavedPointLoses", {Candidate(30, 30, 2)}, true, 40, false, 0, 0, 30},
        {"NearerFallbackWins", {Candidate(30, 30, 2)}, false, 0, true, 10, 0, -1},
        {"FallbackFirstFlag", {Candidate(1, 1, 9)}, false, 0, true, 100, kgrfSpawnSearchFallbackFirst, -1},
        {"NoFallbackFlag", {Candidate(30, 30, 2)}, false, 0, true, 10, kgrfSpawnSearchNoFallback, 30},
        {"NothingAtAllIsTheOrigin", {}, false, 0, false, 0, 0, 0},
    };
    for (const SCase &c : acase) {
        SArrivalSources sources;
        sources.acand = c.acand.data();
        sources.ccand = int(c.acand.size());
        sources.fSaved = c.fSaved;
        sources.posSaved = SVec4{c.xSaved, 0, 0, 1};
        sources.modeSaved = -1;
        sources.fFallback = c.fFallback;
        sources.dFallback = c.dFallback;
        sources.xfFallback.row[3] = SVec4{-1, 0, 0, 1};
        SSpawnRecordList list;
        ChooseArrivalSpawn(posRef, c.grfSearch, sources, &list);
        ASSERT_EQ(list.c, 1) << c.pszName;
        EXPECT_EQ(list.arec[0].xf.row[3].x, c.xExpected) << c.pszName;
        if (c.fSaved && c.xExpected == c.xSaved) {
            EXPECT_EQ(list.arec[0].mode, 0) << "a saved mode of -1 becomes 0";
        }
    }
}

TEST(WarpArrival, SpawnListCopyKeepsAtMostEightRecords)
{
    SSpawnRecordList src;
    src.c = 1000; // a damaged count from a peer
    for (int i = 0; i < SSpawnRecordList::kcMax; ++i)
        src.arec[i].mode = i;
    SSpawnRecordList dst;
    CopySpawnRecord(&dst, src);
    EXPECT_EQ(dst.c, SSpawnRecordList::kcMax);
    EXPECT_EQ(dst.arec[7].mode, 7);
    src.c = -3;
    CopySpawnRecord(&dst, src);
    EXPECT_EQ(dst.c, 0);
}

TEST(WarpQueries, StateRangesAndNames)
{
    CWorldManager world;
    EXPECT_FALSE(world.FIsWarpLoading());
    EXPECT_EQ(world.GetWarpWorldNameHash(), -1);
    SWarpParams params;
    SWarpOptions options;
    CWarpRequest *preq = new CWarpRequest(params, options);
    world.m_apwproc.AppendPtr(preq);
    world.m_pwprocCur = preq;
    struct SCase
    {
        int32_t state;
        bool fBusy, fLoading, fUnloading, fPastSpawn;
    };
    for (const SCase &c : {SCase{WARPSTATE_Start, false, false, false, false},
                           SCase{WARPSTATE_UnloadRestWorld, true, false, true, false},
                           SCase{WARPSTATE_WaitForNetConnection, true, true, false, false},
                           SCase{WARPSTATE_LoadRegion, true, true, false, true},
                           SCase{WARPSTATE_SetTransforms, true, true, false, true},
                           SCase{WARPSTATE_StartMission, false, true, false, true},
                           SCase{WARPSTATE_Settle, false, true, false, true},
                           SCase{WARPSTATE_Release, false, false, false, true}}) {
        preq->m_state = c.state;
        const char *pszState = CWarpRequest::StateName(c.state);
        EXPECT_EQ(world.FIsWarpBusy(), c.fBusy) << pszState;
        EXPECT_EQ(world.FIsWarpLoading(), c.fLoading) << pszState;
        EXPECT_EQ(world.FIsWarpUnloading(), c.fUnloading) << pszState;
        EXPECT_EQ(world.FIsWarpPastSpawn(), c.fPastSpawn) << pszState;
    }
    EXPECT_EQ(world.GetWarpWorldNameHash(), -1); // an empty name
    EXPECT_STREQ(CWarpRequest::StateName(43), "Done");
    EXPECT_STREQ(CWarpRequest::StateName(44), "<invalid>");
    EXPECT_STREQ(CWarpRequest::StateName(-1), "Nil");
    // A process of another priority is no live warp.
    preq->m_priority = 1;
    EXPECT_FALSE(world.FIsWarpLoading());
    uint8_t bArrival = 0;
    EXPECT_DEBUG_DEATH(bArrival = world.GetWarpArrivalByte(), "");
    if (bArrival != 0) {
        EXPECT_EQ(bArrival, 1);
    }
    preq->m_priority = 0;
}

} // namespace
