#include "warpharness.h"

#include "ne/mission/taskgraphmgr.h"
#include "ne/profile/playerprofile.h"
#include "tests/support/boundtaskgraph.h"

// The warp's checkpoint step: the destination's tasks take the run states its paths ask for,
// and on leaving it the tracked mission follows the destination.

namespace {

using namespace qmwarp;

// Two missions of two tasks each; only the first task of each starts available.
constexpr const char *kszGraph = "node m\ninst a node=m\ninst b node=m\nnext a b\n"
                                 "node n\ninst c node=n\ninst d node=n\nnext c d\n"
                                 "entry a c\n";

class WarpCheckpoint : public WarpTrace
{
protected:
    // A warp that has loaded its story, with the paths and their run states.
    CWarpRequest *PAtLoadStory(const std::vector<std::pair<STaskPath, int32_t>> &apath, uint32_t grf = 0)
    {
        SWarpParams params;
        for (const auto &[path, value] : apath)
            params.AddTaskPath(path, value);
        return PLiveAt(WARPSTATE_LoadStory, params, grf);
    }

    static const STaskNode *PNode(const char *psz) { return g_taskgraphmgr.PTaskNodeByName(HashName(psz)); }
    static STaskPath PathOfNode(const char *psz) { return g_taskgraphmgr.PathOfNode(PNode(psz)); }
    static int RunState(const char *psz) { return g_taskgraphmgr.RunStateOf(SBoundTaskGraph::PInstNamed(psz)); }

    void TearDown() override
    {
        g_taskgraphmgr.m_pnodeTracked = nullptr;
        g_netsession.m_idHostMission = -1;
        WarpTrace::TearDown();
    }
};

TEST_F(WarpCheckpoint, DestinationTasksTakeTheirRunStatesOnlyOutsideASession)
{
    for (int32_t stateConnection : {3, 5}) {
        SBoundTaskGraph graph(kszGraph);
        ASSERT_TRUE(graph.m_fBound);
        g_taskgraphmgr.GoLive(nullptr, 1);
        ASSERT_EQ(RunState("b"), 0);
        ASSERT_EQ(RunState("d"), 0);
        g_netsession.m_stateConnection = stateConnection;
        // A task path forces its task; a mission path with value 2 completes the mission's tasks.
        CWarpRequest *preq = PAtLoadStory({{SBoundTaskGraph::PathOfInst("b"), 1}, {PathOfNode("n"), 2}});
        preq->SetState(WARPSTATE_ResolveCheckpoint);
        // A co-op client passes on at once (here, without a world name, to the end).
        EXPECT_EQ(preq->m_state, stateConnection == 3 ? WARPSTATE_ResolveCheckpoint : WARPSTATE_Done);
        const bool fResolved = stateConnection == 3;
        EXPECT_EQ(preq->m_arytaskResolved.C(), fResolved ? 2 : 0);
        EXPECT_EQ(RunState("b"), fResolved ? 1 : 0) << stateConnection;
        EXPECT_EQ(RunState("c"), fResolved ? 2 : 1) << stateConnection;
        EXPECT_EQ(RunState("d"), fResolved ? 2 : 0) << stateConnection;
        preq->SetState(WARPSTATE_Done);
        g_worldmgr.m_apwproc.m_c = 0;
        g_worldmgr.m_pwprocCur = nullptr;
        delete preq;
        g_netsession.m_stateConnection = 3;
    }
}

// Leaving the step tracks the first path that can be tracked, the given mission instead when
// asked, nothing new with the keep flag, and a co-op client's host mission when nothing is.
TEST_F(WarpCheckpoint, LeavingTheStepTracksTheDestination)
{
    SBoundTaskGraph graph(kszGraph);
    ASSERT_TRUE(graph.m_fBound);
    g_taskgraphmgr.GoLive(nullptr, 1);
    const struct
    {
        const char *pszPath;
        uint32_t grf;
        bool fGiven;
        int32_t stateConnection;
        const char *pszTrackedBefore;
        const char *pszTrackedAfter;
    } acase[] = {
        {"n", 0, false, 3, nullptr, "n"},
        {"n", 0, true, 3, nullptr, "m"},
        {"n", kgrfWarpKeepTracked, false, 3, "m", "m"},
        {nullptr, kgrfWarpKeepTracked, false, 5, nullptr, "n"},
        {nullptr, 0, false, 3, nullptr, nullptr},
    };
    for (const auto &c : acase) {
        g_taskgraphmgr.m_pnodeTracked = c.pszTrackedBefore ? PNode(c.pszTrackedBefore) : nullptr;
        g_netsession.m_stateConnection = c.stateConnection;
        g_netsession.m_idHostMission = int64_t(HashName("n"));
        std::vector<std::pair<STaskPath, int32_t>> apath;
        if (c.pszPath)
            apath.push_back({PathOfNode(c.pszPath), 1});
        CWarpRequest *preq = PAtLoadStory(apath, c.grf);
        preq->m_params.fTrackGivenMission = c.fGiven;
        preq->m_params.hashTrackedMission = int64_t(HashName("m"));
        preq->m_state = WARPSTATE_ResolveCheckpoint;
        preq->SetState(WARPSTATE_ResolveWorld); // no world name: on to Done
        EXPECT_EQ(g_taskgraphmgr.m_pnodeTracked, c.pszTrackedAfter ? PNode(c.pszTrackedAfter) : nullptr)
            << (c.pszPath ? c.pszPath : "-") << " " << c.grf << " " << c.fGiven << " " << c.stateConnection;
        g_worldmgr.m_apwproc.m_c = 0;
        g_worldmgr.m_pwprocCur = nullptr;
        delete preq;
    }
}

} // namespace
