#include "ne/script/signalhub.h"
#include "ne/script/signallistener.h"
#include "tests/ne/mission/taskgraphfixture.h"

namespace {

class CSignalCounter : public CSignalListener
{
public:
    void OnSignal(int32_t, CSignalArgs *) override { ++m_c; }
    int m_c = 0;
};

constexpr int32_t kSignalFactsReplayed = 227;

} // namespace

TEST_F(STaskGraphFixture, CommitRecordsLoweringBeforeRaising)
{
    Live("inst up\ninst down\nentry up down\n");
    SetAndCommit("down", TGTS_Complete);
    m_mgr.m_atrace.clear();
    {
        CAllocStackFrame frame;
        CTaskStateScratch scratch(&m_mgr);
        scratch.Entry(I("down")->m_i).SetState(TGTS_Available);
        scratch.Entry(I("up")->m_i).SetState(TGTS_Complete);
        m_mgr.CommitScratch(scratch, TSEEKK_None, ~0ull);
    }
    EXPECT_EQ(m_mgr.m_atrace, (std::vector<std::string>{"inst down 2>1", "inst up 1>2"}));
}

TEST_F(STaskGraphFixture, NodePhaseOneIsNotifiedBeforeAndPhaseTwoAfterTheInstanceHandler)
{
    Live("inst start\nnode m\ninst first node=m\ninst last node=m\nnext start first\nnext first last\n"
         "entry start\n");
    SetAndCommit("start", TGTS_Complete);
    const std::vector<std::string> atraceStart = {"inst start 1>2", "phase m 0>1", "inst first 0>1",
                                                  "status m 0>2"};
    EXPECT_EQ(m_mgr.m_atrace, atraceStart);
    m_mgr.m_atrace.clear();
    SetAndCommit("last", TGTS_Complete);
    const std::vector<std::string> atraceEnd = {"inst first 1>2", "inst last 0>2", "phase m 1>2",
                                                "status m 2>4"};
    EXPECT_EQ(m_mgr.m_atrace, atraceEnd);
}

TEST_F(STaskGraphFixture, ClearedAndResetDiscoveredFlagGetsAHigherJournalStamp)
{
    Live("inst a\ninst b\nentry a b\n");
    const auto setFlags = [&](const char *pszLabel, uint8_t grf) {
        CAllocStackFrame frame;
        CTaskStateScratch scratch(&m_mgr);
        scratch.Entry(I(pszLabel)->m_i).SetFlags(grf);
        m_mgr.CommitScratch(scratch, TSEEKK_None, ~0ull);
    };
    const auto stamp = [&](const char *pszLabel) { return m_mgr.m_ainststate[I(pszLabel)->m_i].m_nJournal; };
    setFlags("a", kgrfTaskDiscovered);
    setFlags("b", kgrfTaskDiscovered);
    EXPECT_LT(stamp("a"), stamp("b"));
    setFlags("a", 0);
    EXPECT_EQ(stamp("a"), 0);
    EXPECT_EQ(stamp("b"), 1); // renumbered
    setFlags("a", kgrfTaskDiscovered);
    EXPECT_GT(stamp("a"), stamp("b"));
}

TEST_F(STaskGraphFixture, UnchangedScratchCommitsNothing)
{
    Live("fact F int 1\ninst a\nentry a\n");
    CSignalCounter counter;
    counter.Subscribe(kSignalFactsReplayed);
    const int cCommit = m_mgr.m_cCommit;
    {
        CAllocStackFrame frame;
        CTaskStateScratch scratch(&m_mgr);
        m_mgr.CommitScratch(scratch, TSEEKK_None, ~0ull);
    }
    EXPECT_EQ(counter.m_c, 0);
    EXPECT_EQ(m_mgr.m_cCommit, cCommit);
    EXPECT_TRUE(m_mgr.m_atrace.empty());
    SetAndCommit("a", TGTS_Complete);
    EXPECT_EQ(counter.m_c, 1);
    EXPECT_EQ(m_mgr.m_cCommit, cCommit + 1);
}

TEST_F(STaskGraphFixture, RenumberJournalLeavesOneToNInOrder)
{
    Live("inst a\ninst b\ninst c\ninst d\n");
    const int16_t anStamp[] = {40, 0, 7, 19};
    for (int i = 0; i < 4; ++i)
        m_mgr.m_ainststate[i].m_nJournal = anStamp[i];
    m_mgr.RenumberJournal();
    std::vector<int> an;
    for (int i = 0; i < 4; ++i)
        an.push_back(m_mgr.m_ainststate[i].m_nJournal);
    EXPECT_EQ(an, (std::vector<int>{3, 0, 1, 2}));
    EXPECT_EQ(m_mgr.m_nJournalLast, 3);
}
