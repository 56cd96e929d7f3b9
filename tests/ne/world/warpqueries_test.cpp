#include "warpharness.h"

#include "ne/mission/taskgraphmgr.h"
#include "ne/object/so.h"
#include "ne/profile/playerprofile.h"
#include "ne/world/bootsequence.h"
#include "tests/support/boundtaskgraph.h"

#include <cstring>

// What other areas learn of the live warp's destination: its mission, mission id, the record
// the UI reads and the game mode its paths ask for.

namespace {

using namespace qmwarp;

// A mission "m" holding a group "g" with the task "t" (story mode); a second mission "n" whose
// task "u" asks for New Game Plus, and "c" whose task asks for the co-op mode.
constexpr const char *kszGraph = "node m\nnode g parent=m\ninst t node=g mode=0\n"
                                 "node n\ninst u node=n mode=2\n"
                                 "node c\ninst v node=c mode=1\n"
                                 "inst w mode=-1\n"
                                 "entry t\n";

class WarpQuery : public WarpTrace
{
protected:
    // A live warp at the state, with the given first path list.
    CWarpRequest *PLive(int32_t state, const std::vector<STaskPath> &apath, uint32_t grf = 0)
    {
        SWarpParams params;
        params.strSprigName = CStr("game.sprig");
        params.strWorldName = CStr("fixture_a");
        for (const STaskPath &path : apath)
            params.AddTaskPath(path, 1);
        return PLiveAt(state, params, grf);
    }

    static const STaskNode *PNode(const char *psz) { return g_taskgraphmgr.PTaskNodeByName(HashName(psz)); }
    static STaskPath PathOfInst(const char *psz) { return SBoundTaskGraph::PathOfInst(psz); }
    static STaskPath PathOfNode(const char *psz) { return g_taskgraphmgr.PathOfNode(PNode(psz)); }

    // Node objects are only tested for presence here; none is ever reached through the pointer.
    static void SetLive(const char *psz, bool fLive)
    {
        static int s_nMarker;
        g_taskgraphmgr.m_anodestate[PNode(psz)->m_i].m_pnodeobj =
            fLive ? reinterpret_cast<CBasic *>(&s_nMarker) : nullptr;
    }

    void TearDown() override
    {
        if (g_taskgraphmgr.m_anodestate)
            for (int i = 0; i < g_taskgraphmgr.m_cnode; ++i)
                g_taskgraphmgr.m_anodestate[i].m_pnodeobj = nullptr;
        g_netsession.m_idHostMission = -1;
        g_worldmgr.m_fStoryOverride = 0;
        WarpTrace::TearDown();
    }
};

TEST_F(WarpQuery, MissionIsTheNearestLiveNodeOrAStaticNodeWithoutOne)
{
    SBoundTaskGraph graph(kszGraph);
    ASSERT_TRUE(graph.m_fBound);
    g_taskgraphmgr.GoLive(nullptr, 1);
    EXPECT_EQ(g_worldmgr.GetWarpMission(), nullptr); // no live warp

    CWarpRequest *preq = PLive(WARPSTATE_Start, {PathOfInst("t"), PathOfNode("n")});
    // The task's chain has no live node: the next path's static node answers.
    EXPECT_EQ(g_worldmgr.GetWarpMission(), PNode("n"));
    EXPECT_EQ(g_worldmgr.GetWarpMissionId(), int64_t(HashName("n")));

    // Live links change nothing until the graph's stamp moves: the answer is cached.
    SetLive("m", true);
    EXPECT_EQ(g_worldmgr.GetWarpMission(), PNode("n"));
    ++g_taskgraphmgr.m_cCommit;
    EXPECT_EQ(g_worldmgr.GetWarpMission(), PNode("m"));
    SetLive("g", true);
    ++g_taskgraphmgr.m_cCommit;
    EXPECT_EQ(g_worldmgr.GetWarpMission(), PNode("g"));
    EXPECT_EQ(preq->m_pnodeMissionCache, PNode("g"));

    // A static node that has a live link is not taken by itself.
    SetLive("g", false);
    SetLive("m", false);
    SetLive("n", true);
    ++g_taskgraphmgr.m_cCommit;
    EXPECT_EQ(g_worldmgr.GetWarpMission(), nullptr);
    EXPECT_EQ(g_worldmgr.GetWarpMissionId(), -1);
}

// The UI's co-op join state: the host's content must be the one loaded here, and a full reload
// must have come as far as waiting for the clients; a client still connecting adds 2.
TEST_F(WarpQuery, CoopJoinStateComparesTheContentAndFollowsTheWarp)
{
    enum { kNone = -1, kBoot = -2 };
    const struct
    {
        int32_t state; // the current warp's state, or no process, or the splash sequence
        uint32_t grf;
        bool fSameContent;
        int32_t stateConnection;
        int32_t want;
    } acase[] = {
        {kNone, 0, true, 3, 1},
        {kNone, 0, false, 3, 0},
        {kBoot, 0, true, 3, 0},
        {WARPSTATE_LoadWorld, 0, true, 3, 1}, // a teleport counts as no warp
        {WARPSTATE_LoadWorld, kgrfWarpFullReload, true, 3, 0},
        {WARPSTATE_WaitForClientsReady, kgrfWarpFullReload, true, 3, 1},
        {WARPSTATE_WaitForClientsReady, kgrfWarpFullReload, false, 3, 0},
        {WARPSTATE_WaitForNetConnection, kgrfWarpFullReload | kgrfWarpCoopClient, false, 4, 2},
        {WARPSTATE_WaitForNetConnection, kgrfWarpFullReload | kgrfWarpCoopClient, false, 5, 0},
        {WARPSTATE_WaitForNetConnection, kgrfWarpFullReload, false, 4, 0},
    };
    CPackManifest *pmanifestSaved = g_packset.m_pmanifest;
    CPackManifest manifest;
    for (int i = 0; i < 16; ++i)
        manifest.m_abContentId[i] = uint8_t(0x40 + i);
    g_packset.m_pmanifest = &manifest;
    g_netsession.m_fHostRecord = 1;
    for (const auto &c : acase) {
        std::memcpy(g_netsession.m_abHostContentId, manifest.m_abContentId, 16);
        if (!c.fSameContent)
            g_netsession.m_abHostContentId[15] ^= 1;
        g_netsession.m_stateConnection = c.stateConnection;
        CWorldProcess *pwproc = nullptr;
        if (c.state == kBoot) {
            pwproc = new CBootSequence;
            g_worldmgr.m_apwproc.Append(pwproc);
            g_worldmgr.m_pwprocCur = pwproc;
        } else if (c.state != kNone) {
            pwproc = PLive(c.state, {}, c.grf);
        }
        EXPECT_EQ(g_worldmgr.GetCoopJoinState(), c.want)
            << c.state << " " << c.grf << " " << c.fSameContent << " " << c.stateConnection;
        if (pwproc) {
            g_worldmgr.m_apwproc.m_c = 0;
            g_worldmgr.m_pwprocCur = nullptr;
            if (pwproc->m_priority == 0)
                static_cast<CWarpRequest *>(pwproc)->SetState(WARPSTATE_Done);
            delete pwproc;
        }
    }
    // Without a manifest, or without a host record, the content is never the same.
    g_packset.m_pmanifest = nullptr;
    EXPECT_EQ(g_worldmgr.GetCoopJoinState(), 0);
    g_packset.m_pmanifest = &manifest;
    g_netsession.m_fHostRecord = 0;
    EXPECT_EQ(g_worldmgr.GetCoopJoinState(), 0);
    g_packset.m_pmanifest = pmanifestSaved;
}

TEST_F(WarpQuery, MissionIdFallsBackToTheHostsMissionOnlyForACoopClient)
{
    PLive(WARPSTATE_Start, {});
    g_netsession.m_idHostMission = 0x1234;
    EXPECT_EQ(g_worldmgr.GetWarpMissionId(), -1);
    g_netsession.m_stateConnection = 5;
    EXPECT_EQ(g_worldmgr.GetWarpMissionId(), 0x1234);
}

TEST_F(WarpQuery, StoryGameModeComesFromTheFirstPathThatNamesOne)
{
    SBoundTaskGraph graph(kszGraph);
    ASSERT_TRUE(graph.m_fBound);
    g_taskgraphmgr.GoLive(nullptr, 1);
    struct SCase
    {
        std::vector<const char *> apszInst;
        uint8_t fOverride;
        uint8_t gamemode;
    };
    const SCase acase[] = {
        {{}, 0, kGamemodeNone},
        {{"t"}, 0, kGamemodeStory},
        {{"u"}, 0, kGamemodeNewGamePlus},
        {{"w", "u"}, 0, kGamemodeNewGamePlus}, // "every mode" is skipped
        {{"t", "v"}, 0, kGamemodeStory},       // the first mode ends the walk
        {{"w", "v"}, 0, kGamemodeSagewind},
        {{"u"}, 1, kGamemodeSagewind},
        {{}, 1, kGamemodeSagewind},
    };
    for (const SCase &c : acase) {
        std::vector<STaskPath> apath;
        for (const char *psz : c.apszInst)
            apath.push_back(PathOfInst(psz));
        CWarpRequest *preq = PLive(WARPSTATE_Start, apath);
        g_worldmgr.m_fStoryOverride = c.fOverride;
        EXPECT_EQ(preq->GetStoryGameMode(), c.gamemode) << c.apszInst.size() << " " << int(c.fOverride);
        g_worldmgr.m_apwproc.m_c = 0;
        g_worldmgr.m_pwprocCur = nullptr;
        delete preq;
    }
}

TEST_F(WarpQuery, DestinationIsHiddenWhilePendingAndForAnUninstalledTeleport)
{
    SWarpDestination dest;
    EXPECT_FALSE(g_worldmgr.GetWarpDestination(&dest));
    CWarpRequest *preq = PLive(WARPSTATE_Pending, {}, kgrfWarpTeleport);
    EXPECT_FALSE(g_worldmgr.GetWarpDestination(&dest));
    preq->m_state = WARPSTATE_FinishInstall;
    EXPECT_FALSE(g_worldmgr.GetWarpDestination(&dest));
    preq->m_state = WARPSTATE_FinishInstall + 1;
    preq->m_params.xfArrival.row[0].x = 1.0f;
    g_gamestate.m_gamemodePending = kGamemodeNewGamePlus;
    ASSERT_TRUE(g_worldmgr.GetWarpDestination(&dest));
    EXPECT_TRUE(dest.fLoading);
    EXPECT_TRUE(dest.fHasArrival);
    EXPECT_STREQ(dest.strWorldName.Psz(), "fixture_a");
    EXPECT_STREQ(dest.strSprigName.Psz(), "game.sprig");
    EXPECT_EQ(dest.idMission, -1);
    EXPECT_EQ(dest.gamemode, kGamemodeNewGamePlus); // the paths ask for none

    // Any other warp tells it before its install wait too, as not loading yet.
    preq->m_grf = 0;
    preq->m_state = WARPSTATE_Start;
    ASSERT_TRUE(g_worldmgr.GetWarpDestination(&dest));
    EXPECT_FALSE(dest.fLoading);
    g_gamestate.m_gamemodePending = kGamemodeNone;
}

TEST_F(WarpQuery, StoryNamesTheWorldOnceLoadedTwiceWhenItsPathsAgree)
{
    // "a" starts in island_a and "b" follows it; "x" starts in island_b; "q" names no world.
    SBoundTaskGraph graph("node m\ninst a node=m\ninst b node=m\nnode k\ninst x node=k\ninst q\n"
                          "next a b\nelem a world ISLAND_A\nelem x world island_b\nentry a\n");
    ASSERT_TRUE(graph.m_fBound);
    g_taskgraphmgr.GoLive(nullptr, 1);
    const int32_t cLoadSaved = g_taskgraphmgr.m_cLoad;
    struct SCase
    {
        std::vector<const char *> apszInst;
        const char *pszWorld; // null: nothing found
    };
    const SCase acase[] = {
        {{"b"}, "ISLAND_A"},            // through its predecessor
        {{"q", "a", "b"}, "ISLAND_A"},  // a path without a world is passed over
        {{"a", "x"}, "ISLAND_A"},       // the walk stops at the disagreement
        {{"q"}, nullptr},
    };
    for (int cLoad : {1, 2}) {
        g_taskgraphmgr.m_cLoad = cLoad;
        for (const SCase &c : acase) {
            std::vector<STaskPath> apath;
            for (const char *psz : c.apszInst)
                apath.push_back(PathOfInst(psz));
            CWarpRequest *preq = PLive(WARPSTATE_Start, apath);
            preq->m_params.strWorldName = CStr("kept");
            const bool fFound = cLoad >= 2 && c.pszWorld;
            EXPECT_EQ(preq->ResolveWorldFromStory(), fFound) << cLoad << " " << c.apszInst.size();
            EXPECT_STREQ(preq->m_params.strWorldName.Psz(), fFound ? c.pszWorld : "kept");
            g_worldmgr.m_apwproc.m_c = 0;
            g_worldmgr.m_pwprocCur = nullptr;
            delete preq;
        }
    }

    // In ResolveWorld the tracked mission's world stands in for paths that name none.
    CWarpRequest *preq = PLive(WARPSTATE_Start, {PathOfInst("q")});
    g_taskgraphmgr.m_pnodeTracked = PNode("k");
    EXPECT_FALSE(preq->ResolveWorldFromStory());
    preq->m_state = WARPSTATE_ResolveWorld;
    EXPECT_TRUE(preq->ResolveWorldFromStory());
    EXPECT_STREQ(preq->m_params.strWorldName.Psz(), "island_b");
    preq->m_state = WARPSTATE_Start;
    g_taskgraphmgr.m_pnodeTracked = nullptr;
    g_taskgraphmgr.m_cLoad = cLoadSaved;
}

TEST_F(WarpQuery, WarpToObjectHoldsTheObjectBusyUntilItsWarpHasFinished)
{
    SetCurrent("game.sprig", "fixture_a");
    CXo xo;
    xo.SetPosWorld({10.0f, 20.0f, 30.0f, 1.0f});
    ASSERT_TRUE(g_worldmgr.RequestWarpToObject(&xo, int32_t(kgrfWarpTeleport)));
    EXPECT_EQ(xo.m_fWarpBusy, 1);
    const CWarpRequest *preq = PFront();
    EXPECT_EQ(preq->m_grf & kgrfWarpTeleport, kgrfWarpTeleport);
    EXPECT_EQ(preq->m_arg, int64_t(kgrfWarpTeleport));
    EXPECT_STREQ(preq->m_params.strWorldName.Psz(), "fixture_a");
    EXPECT_STREQ(preq->m_params.strSprigName.Psz(), "game.sprig");
    const SVec4 &posArrival = preq->m_params.xfArrival.row[3];
    const SVec4 &posView = preq->m_params.xfView.row[3];
    const float aflWant[] = {10, 20, 30, 10, 20, 230, 1};
    const float aflGot[] = {posArrival.x, posArrival.y, posArrival.z, posView.x, posView.y, posView.z, posView.w};
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(aflGot[i], aflWant[i], 1e-4f) << i;
    EXPECT_TRUE(preq->m_params.FHasArrivalTransform());

    // Busy: refused before the queue is asked. Another object is refused by the queue and
    // is not left busy.
    EXPECT_FALSE(g_worldmgr.RequestWarpToObject(&xo, 0));
    CXo xoOther;
    EXPECT_FALSE(g_worldmgr.RequestWarpToObject(&xoOther, 0));
    EXPECT_EQ(xoOther.m_fWarpBusy, 0);

    ASSERT_TRUE(FRunToEnd());
    EXPECT_EQ(xo.m_fWarpBusy, 0);
    EXPECT_TRUE(g_worldmgr.RequestWarpToObject(&xo, 0));
    ASSERT_TRUE(FRunToEnd());
}

} // namespace
