#include "ne/converse/pathrecordtable.h"
#include "ne/mission/guidance.h"
#include "ne/object/lo.h"
#include "tests/ne/mission/taskgraphfixture.h"

#include <memory>

namespace {

// A mission m whose first instance's task flags make up the node's flags.
constexpr const char *kszMission = "inst s\n"
                                   "node m kind=%d\n"
                                   "inst a node=m lists\n"
                                   "inst b node=m\n"
                                   "next s a\n"
                                   "next a b\n"
                                   "entry s\n";

struct SGuidanceCase
{
    const char *pszName;
    int nodek;
    bool fTracked;
    bool fRefreshes;
};

class DiscoveryGuidance : public STaskGraphFixture, public ::testing::WithParamInterface<SGuidanceCase>
{
};

} // namespace

TEST_P(DiscoveryGuidance, CommitRefreshesGuidanceOnlyForTheTrackedTrackableNode)
{
    const SGuidanceCase &tc = GetParam();
    char szGraph[256];
    std::snprintf(szGraph, sizeof(szGraph), kszMission, tc.nodek);
    Live(szGraph);
    SetAndCommit("s", TGTS_Complete);
    const STaskNode *pnode = N("m");
    ASSERT_EQ(m_mgr.m_anodestate[pnode->m_i].m_status, MISSIONS_Available);
    m_mgr.m_pnodeTracked = tc.fTracked ? pnode : nullptr;
    g_guidance = SGuidanceState{};

    m_mgr.SetTaskFlagBits(I("a"), kgrfTaskDiscovered, 0, ~0ull);
    ASSERT_EQ(m_mgr.NodeFlagsOf(pnode) & kgrfTaskDiscovered, kgrfTaskDiscovered);
    EXPECT_EQ(g_guidance.m_cUpdate, tc.fRefreshes ? 1 : 0);
    EXPECT_EQ(g_guidance.m_distDisplayed, INT_MAX);
    g_guidance = SGuidanceState{};
}

INSTANTIATE_TEST_SUITE_P(Table, DiscoveryGuidance,
                         ::testing::Values(SGuidanceCase{"TrackedStoryMission", 0, true, true},
                                           SGuidanceCase{"TrackedKindWithListOne", 33, true, true},
                                           SGuidanceCase{"UntrackedMission", 0, false, false},
                                           SGuidanceCase{"TrackableKindWithoutList", 25, true, false},
                                           SGuidanceCase{"UntrackableKind", 16, true, false}),
                         [](const ::testing::TestParamInfo<SGuidanceCase> &info) {
                             return std::string(info.param.pszName);
                         });

TEST_F(STaskGraphFixture, NodeOfAnUnavailableMissionIsNotTrackableNow)
{
    Live("node m kind=0\ninst a node=m\n");
    EXPECT_FALSE(m_mgr.FIsTrackableNow(N("m")));
    EXPECT_EQ(m_mgr.GetNotificationListIndex(N("m")), -1);
    EXPECT_TRUE(m_mgr.FIsTrackableNow(nullptr));
    EXPECT_EQ(m_mgr.GetNotificationListIndex(nullptr), -1);
}

TEST(GuidanceDistance, ShownDistanceRoundsAndHoldsInsideItsBand)
{
    const struct
    {
        float m;       // the distance in metres
        int32_t shown; // shown before; INT_MAX none
        int32_t expect;
    } acase[] = {
        {9.99f, INT_MAX, 0},      {10.4f, INT_MAX, 10},  {994.0f, INT_MAX, 990}, {1049.0f, INT_MAX, 1000},
        {1051.0f, INT_MAX, 1100}, {41.0f, 50, 50},       {59.0f, 50, 50},        {60.0f, 50, 60},
        {40.0f, 50, 40},          {1099.0f, 1000, 1000}, {1100.0f, 1000, 1100},  {9.0f, 5, 5},
        {19.0f, 10, 10},          {5.0f, 10, 0},         {1250.0f, 1200, 1200},  {1300.0f, 1200, 1300},
    };
    for (const auto &c : acase)
        EXPECT_EQ(DisplayedGuidanceDistance(c.m * 100.0f, c.shown), c.expect)
            << c.m << " m after " << c.shown;
    EXPECT_EQ(DisplayedGuidanceDistance(3.4e38f, 50), INT_MAX);
    EXPECT_EQ(DisplayedGuidanceDistance(-1.0f, 50), INT_MAX);
}

TEST_F(STaskGraphFixture, RegisteredObjectsLendTheirInstancesFlagsToTheNode)
{
    // A node of kind 20 lists only the instances of its registered objects. Objects name their
    // instance to the process's manager, so the graph goes live there.
    Bind("node m kind=20\ninst a node=m\nelem a flag\ninst b\nelem b flag\nentry a b\n");
    CTaskGraphMgr &mgr = g_taskgraphmgr;
    ASSERT_TRUE(mgr.Bind(m_graph.PImage(), m_graph.CbImage()));
    mgr.GoLive(nullptr, 1);
    const STaskNode *pnode = N("m");
    ASSERT_EQ(mgr.TaskFlagsOf(I("a")) & kgrfTaskDiscovered, kgrfTaskDiscovered);
    EXPECT_EQ(mgr.ComputeNodeFlags(pnode, nullptr), 0u);

    auto plo = std::make_unique<CLo>();
    plo->m_iFirstTask = I("b")->m_i;
    mgr.RegisterNodeObject(pnode, plo.get());
    EXPECT_EQ(mgr.NodeFlagsOf(pnode), kgrfTaskDiscovered);
    EXPECT_EQ(mgr.ComputeNodeFlags(pnode, nullptr), kgrfTaskDiscovered);
    const STaskNodeState &nodestate = mgr.m_anodestate[pnode->m_i];
    EXPECT_NE(nodestate.m_ptimerObjective, nullptr);
    EXPECT_NE(nodestate.m_ptimerMarker, nullptr);
    // b now feeds m's flags through its attached list, which names m once.
    ASSERT_EQ(mgr.m_ainststate[I("b")->m_i].m_arypnode.C(), 1);
    mgr.RegisterNodeObject(pnode, plo.get());
    EXPECT_EQ(mgr.m_ainststate[I("b")->m_i].m_arypnode.C(), 1);
    EXPECT_EQ(nodestate.m_arypobjRegistered.C(), 2);

    // A registered object that dies leaves an empty slot, which lists nothing.
    plo.reset();
    EXPECT_EQ(mgr.ComputeNodeFlags(pnode, nullptr), 0u);
    mgr.ResetTaskGraph();
}

TEST_F(STaskGraphFixture, PathRecordHoldsBackAnActivityAutoCompletion)
{
    constexpr const char *kszGraph = "inst s\ninst x\nelem x auto activity\ninst y\nelem y auto\n"
                                     "next s x y\nentry s\n";
    Live(kszGraph);
    EXPECT_EQ(g_pathrecordtable.m_pimage, m_mgr.m_pimage);
    g_pathrecordtable.m_arypath.Append(m_mgr.PathOfInst(I("x")));
    g_pathrecordtable.m_arypath.Append(m_mgr.PathOfInst(I("y"))); // y has no activity flag
    SetAndCommit("s", TGTS_Complete);
    EXPECT_EQ(States(), "212");
    g_pathrecordtable.m_arypath.m_c = 0;

    Live(kszGraph);
    SetAndCommit("s", TGTS_Complete);
    EXPECT_EQ(States(), "222");
}
