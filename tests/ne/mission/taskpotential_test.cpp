#include "ne/converse/rewardtables.h"
#include "ne/reflect/classrec.h"
#include "ne/reflect/loadhooks.h"
#include "tests/ne/mission/taskgraphfixture.h"

#include <gtest/gtest.h>

namespace {

// Reward kind 3 is worth 70, kind 5 11.
const SRewardAmount s_aamount[] = {{3, 70}, {5, 11}};

struct SExperienceTable : SExperienceTableData
{
    SExperienceTable()
    {
        m_cid = kcidExperienceTableData;
        m_aamount = s_aamount;
        m_camount = 2;
    }
    void Load() { PfnHookOfSlot(&g_aclassrec[kcidExperienceTableData], kslotActivate)(this); }
    void Unload() { PfnHookOfSlot(&g_aclassrec[kcidExperienceTableData], kslotDeactivate)(this); }
};

// m1 starts in the world "oskel"; m2 is systemic (both worlds); m3 gives no experience; m4 has no
// world (the main one) and two reward elements, one of a currency outside the table.
constexpr const char *s_pszGraph = R"(
node m1 kind=1 reward=3
inst a node=m1
elem a world oskel
node m2 kind=26 reward=5
inst b node=m2
node m3 kind=27 reward=3
inst c node=m3
node m4 kind=1 reward=5
inst d node=m4
elem d kind 8 amount=40 threshold=4
elem d kind 8 amount=2 threshold=99
)";

using TaskPotential = STaskGraphFixture;

// The totals need both the bound graph and the experience table; whichever comes last computes
// them, once per bound graph.
TEST_F(TaskPotential, TotalsWaitForTheGraphAndTheExperienceTable)
{
    EXPECT_FALSE(m_mgr.ComputePotentialTotals()) << "no graph bound";
    Bind(s_pszGraph);
    EXPECT_FALSE(m_mgr.FPotentialTotalsComputed()) << "no experience table yet";
    EXPECT_EQ(m_mgr.PotentialTotal(4), 0);

    SExperienceTable table;
    table.Load();
    ASSERT_TRUE(m_mgr.ComputePotentialTotals());
    const struct
    {
        int32_t hupk, total;
    } acase[] = {{0, 11 + 11}, {1, 70 + 11}, {4, 40}, {2, 0}, {14, 0}, {-1, 0}};
    for (const auto &c : acase)
        EXPECT_EQ(m_mgr.PotentialTotal(c.hupk), c.total) << c.hupk;
    table.Unload();
    EXPECT_TRUE(m_mgr.ComputePotentialTotals()) << "computed once per bound graph";
    EXPECT_EQ(m_mgr.PotentialTotal(1), 81);
}

// A graph bound while the table is loaded computes its totals in the bind.
TEST_F(TaskPotential, BindingWithTheTableLoadedComputesTheTotals)
{
    SExperienceTable table;
    table.Load();
    Bind(s_pszGraph);
    EXPECT_TRUE(m_mgr.FPotentialTotalsComputed());
    EXPECT_EQ(m_mgr.PotentialTotal(1), 81);
    table.Unload();
}

// Loading the experience table after the graph is bound computes the bound manager's totals.
TEST_F(TaskPotential, LoadingTheTableComputesTheBoundGraphsTotals)
{
    std::string strError;
    ASSERT_TRUE(TgcCompile(s_pszGraph, &m_blob, &strError)) << strError;
    ASSERT_TRUE(m_graph.FLoad(m_blob.data(), m_blob.size()));
    ASSERT_TRUE(g_taskgraphmgr.Bind(m_graph.PImage(), m_graph.CbImage()));
    EXPECT_FALSE(g_taskgraphmgr.FPotentialTotalsComputed());
    SExperienceTable table;
    table.Load();
    EXPECT_TRUE(g_taskgraphmgr.FPotentialTotalsComputed());
    EXPECT_EQ(g_taskgraphmgr.PotentialTotal(0), 22);
    table.Unload();
    g_taskgraphmgr.ResetTaskGraph();
    EXPECT_FALSE(g_taskgraphmgr.FPotentialTotalsComputed());
}

} // namespace
