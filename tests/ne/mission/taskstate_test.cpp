#include "ne/damage/blackboard.h"
#include "ne/script/variant.h"
#include "tests/ne/mission/taskgraphfixture.h"

namespace {

constexpr const char *kszJoinAll =
    "inst p1\ninst p2\ninst p3\ninst t join=all\nnext p1 t\nnext p2 t\nnext p3 t\n"
    "entry p1 p2 p3\n";
constexpr const char *kszJoinAny =
    "inst p1\ninst p2\ninst p3\ninst t join=any\nnext p1 t\nnext p2 t\nnext p3 t\n"
    "entry p1 p2 p3\n";
constexpr const char *kszJoinTwo = "inst p1\ninst t join=2\nnext p1 t\nentry p1\n";
// q auto-completes, which lets c auto-complete and then e; e closes p, whose change sends c
// back to evaluation, where c's own close condition (e complete) would close it again.
constexpr const char *kszClosedLater = "inst a\ninst p\ninst q\ninst c join=any\ninst e\n"
                                       "elem q auto\nelem c auto\nelem e auto\n"
                                       "next a q\nnext p c\nnext q c\nnext c e\n"
                                       "close p e\nclose c e\nentry a p\n";

struct SStateCase
{
    const char *pszName;
    const char *pszGraph;
    const char *pszPrepare; // instance set to 1 and committed first, or null
    const char *pszSeed;
    int state;
    const char *pszStates; // committed states afterwards, by index
};

const SStateCase s_acase[] = {
    {"AllPrevTasksCompletesEveryOpenPredecessor", kszJoinAll, nullptr, "t", TGTS_Available, "2221"},
    {"AnyPrevTaskCompletesOnlyTheFirst", kszJoinAny, nullptr, "t", TGTS_Available, "2111"},
    {"UnavailableReopensOnlyTheFirstPredecessor", kszJoinAll, "t", "t", TGTS_Unavailable, "1220"},
    {"JoinKindTwoIsNeverAvailable", kszJoinTwo, nullptr, "t", TGTS_Available, "20"},
    {"RequestedCompleteSurvivesEvaluation", kszJoinAll, nullptr, "t", TGTS_Complete, "2222"},
    {"InstanceClosedLaterInItsPassStaysComplete", kszClosedLater, nullptr, "a", TGTS_Complete, "20222"},
};

class TaskStateChanges : public STaskGraphFixture, public ::testing::WithParamInterface<SStateCase>
{
};

} // namespace

TEST_P(TaskStateChanges, SeedAndDependentsSettle)
{
    const SStateCase &c = GetParam();
    Live(c.pszGraph);
    if (c.pszPrepare)
        SetAndCommit(c.pszPrepare, TGTS_Available);
    SetAndCommit(c.pszSeed, c.state);
    EXPECT_EQ(States(), c.pszStates);
}

INSTANTIATE_TEST_SUITE_P(Table, TaskStateChanges, ::testing::ValuesIn(s_acase),
                         [](const ::testing::TestParamInfo<SStateCase> &info) { return info.param.pszName; });

TEST_F(STaskGraphFixture, SettingTheStateAnInstanceHasChangesNothing)
{
    Live(kszJoinAll);
    const int cCommit = m_mgr.m_cCommit;
    SetAndCommit("p1", TGTS_Available);
    EXPECT_EQ(m_mgr.m_cCommit, cCommit);
    EXPECT_TRUE(m_mgr.m_atrace.empty());
}

TEST_F(STaskGraphFixture, AddingFactCountsOnceAfterCompleteReopenComplete)
{
    Live("fact COUNT int 10\ninst a\nelem a fact COUNT add 5\nentry a\n");
    const uint64_t hashCount = uint64_t(HashName("COUNT"));
    const auto count = [&] { return m_mgr.m_pbb->ValueGet(1, &hashCount, CVariant()).GetInt(); };
    EXPECT_EQ(count(), 10);
    SetAndCommit("a", TGTS_Complete);
    EXPECT_EQ(count(), 15);
    SetAndCommit("a", TGTS_Available);
    EXPECT_EQ(count(), 10);
    SetAndCommit("a", TGTS_Complete);
    EXPECT_EQ(count(), 15);
}

TEST_F(STaskGraphFixture, RuleOnACompletedTaskOpensItsDependentInTheSamePass)
{
    Live("inst a\ninst x\ninst b\nelem b rule task:a=2\nnext x b\nentry a x\n");
    SetAndCommit("x", TGTS_Complete);
    EXPECT_EQ(States(), "120");
    SetAndCommit("a", TGTS_Complete);
    EXPECT_EQ(States(), "221");
}
