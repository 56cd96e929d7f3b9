#include "ne/coop/netsession.h"
#include "tests/ne/mission/taskgraphfixture.h"

namespace {

constexpr const char *kszThree = "inst a\ninst b\ninst c\ninst h hostonly\nentry a b c h\n";

void QueueCOnceAIsDone(CTaskGraphProbe *pmgr, const STaskInst *pinst)
{
    if (pinst->m_hash == uint64_t(HashName("a")) && pmgr->RunStateOf(pinst) == TGTS_Complete)
        pmgr->QueueTaskComplete(pmgr->PTaskInstByPath(STaskPath{{uint64_t(HashName("c"))}, 1}, nullptr, 2));
}

} // namespace

TEST_F(STaskGraphFixture, CompletionOfAnInstanceNotAvailableRunsNoEvaluation)
{
    Live("inst a\ninst b\ninst c\nnext a b\nentry a c\n");
    SetAndCommit("c", TGTS_Complete);
    const int cCommit = m_mgr.m_cCommit;
    for (const char *pszLabel : {"b", "c"}) { // states 0 and 2
        STaskEvent event;
        event.m_taskevk = TASKEVK_CompleteIfAvailable;
        event.m_pinst = I(pszLabel);
        m_mgr.DispatchEvent(event);
    }
    EXPECT_EQ(m_mgr.m_cCommit, cCommit);
    m_mgr.QueueTaskComplete(I("a"));
    m_mgr.DrainEventQueue();
    EXPECT_EQ(m_mgr.m_cCommit, cCommit + 1);
    EXPECT_EQ(States(), "212");
}

TEST_F(STaskGraphFixture, DrainSetsTheGraphChangedFlagOnlyWhenItHadEvents)
{
    Live(kszThree);
    m_mgr.m_fGraphChanged = 0;
    m_mgr.DrainEventQueue();
    EXPECT_EQ(m_mgr.m_fGraphChanged, 0);
    m_mgr.AppendEvent(); // type -1: ignored by the dispatch, still an event drained
    m_mgr.DrainEventQueue();
    EXPECT_EQ(m_mgr.m_fGraphChanged, 1);
    EXPECT_EQ(m_mgr.m_aryevent.C(), 0);
}

TEST_F(STaskGraphFixture, EventsAppendedDuringADrainRunAfterTheQueuedOnes)
{
    Live(kszThree);
    m_mgr.m_pfnOnInstance = QueueCOnceAIsDone;
    m_mgr.QueueTaskComplete(I("a"));
    m_mgr.QueueTaskComplete(I("b"));
    m_mgr.DrainEventQueue();
    EXPECT_EQ(m_mgr.m_atrace, (std::vector<std::string>{"inst a 1>2", "inst b 1>2", "inst c 1>2"}));
    EXPECT_EQ(m_mgr.m_aryevent.C(), 0);
}

TEST_F(STaskGraphFixture, DrainStopsAtItsLimitAndCountsTheDroppedEvents)
{
    Live(kszThree);
    for (int i = 0; i < CTaskGraphMgr::kcEventDrainMax + 5; ++i)
        m_mgr.AppendEvent();
    m_mgr.DrainEventQueue();
    EXPECT_EQ(m_mgr.m_cEventDropped, 5);
    EXPECT_EQ(m_mgr.m_aryevent.C(), 0);
}

TEST_F(STaskGraphFixture, RequestsBeforeTheGraphIsLiveAreDropped)
{
    Bind(kszThree);
    m_mgr.QueueTaskComplete(I("a"));
    m_mgr.QueueTaskState(I("a"), TGTS_Complete, TSEEKK_DevScrub, false);
    m_mgr.QueueRollbackAll();
    EXPECT_EQ(m_mgr.m_aryevent.C(), 0);
}

TEST_F(STaskGraphFixture, QueueingConditions)
{
    Live("inst a\ninst h hostonly\ninst m mode=3\nentry a h\n");
    struct SCase
    {
        const char *pszName;
        void (*pfn)(STaskGraphFixture *pfix);
        int cEvent;
    };
    const SCase acase[] = {
        {"set state with reason 0",
         [](STaskGraphFixture *p) { p->m_mgr.QueueTaskState(p->I("a"), 2, 0, false); }, 0},
        {"flag with reason 2", [](STaskGraphFixture *p) { p->m_mgr.QueueTaskState(p->I("a"), 2, 2, true); },
         0},
        {"flag with reason 1", [](STaskGraphFixture *p) { p->m_mgr.QueueTaskState(p->I("a"), 2, 1, true); },
         1},
        {"outside mode, state 1",
         [](STaskGraphFixture *p) { p->m_mgr.QueueTaskState(p->I("m"), 1, 2, false); }, 0},
        {"outside mode, state 0",
         [](STaskGraphFixture *p) { p->m_mgr.QueueTaskState(p->I("m"), 0, 2, false); }, 1},
        {"client, host-only",
         [](STaskGraphFixture *p) {
             PNetSession()->m_role = 0;
             p->m_mgr.QueueTaskComplete(p->I("h"));
             PNetSession()->m_role = kNetRoleAuthority;
         },
         0},
        {"client, other",
         [](STaskGraphFixture *p) {
             PNetSession()->m_role = 0;
             p->m_mgr.QueueTaskComplete(p->I("a"));
             PNetSession()->m_role = kNetRoleAuthority;
         },
         1},
    };
    for (const SCase &c : acase) {
        m_mgr.m_aryevent.m_c = 0;
        c.pfn(this);
        EXPECT_EQ(m_mgr.m_aryevent.C(), c.cEvent) << c.pszName;
    }
    m_mgr.m_aryevent.m_c = 0;
}

TEST_F(STaskGraphFixture, CompletionRequestIdsStartAt1023AndWrapInTenBits)
{
    Live(kszThree);
    for (int i = 0; i < 1025; ++i)
        m_mgr.AddCompletionRequest(I("a"));
    ASSERT_EQ(m_mgr.m_aryreq.C(), 1025);
    EXPECT_EQ(m_mgr.m_aryreq[0].m_id, 1023);
    EXPECT_EQ(m_mgr.m_aryreq[1].m_id, 0);
    EXPECT_EQ(m_mgr.m_aryreq[1024].m_id, 1023);
    EXPECT_EQ(m_mgr.m_aryreq[0].m_tickSent, -14400);
}

TEST_F(STaskGraphFixture, NodeFlagBitsDispatchAtOnceAndOnlyOnAChange)
{
    Live("node m\ninst first node=m outcome=0\ninst last node=m\nnext first last\nentry first\n");
    const int cCommit = m_mgr.m_cCommit;
    m_mgr.ActivateNodeRumour(N("m"));
    EXPECT_EQ(m_mgr.NodeFlagsOf(N("m")), kgrfTaskRumour);
    EXPECT_EQ(m_mgr.m_cCommit, cCommit + 1);
    m_mgr.ActivateNodeRumour(N("m"));
    EXPECT_EQ(m_mgr.m_cCommit, cCommit + 1);
    // Acknowledging asks for a complete node: an available one is left alone.
    EXPECT_EQ(m_mgr.AcknowledgeNode(N("m")), uint32_t(kgrfTaskRumour | kgrfTaskAcknowledged));
    EXPECT_EQ(m_mgr.NodeFlagsOf(N("m")), kgrfTaskRumour);
}

TEST_F(STaskGraphFixture, RollbackRestartsFromTheSavedCheckpoint)
{
    // m in progress: c1 (checkpoint while available) done, s2 done; rolling back restarts s2.
    Live("node m\ninst c1 node=m save=1\ninst s2 node=m save=1\ninst end node=m\nnext c1 s2\nnext s2 end\n"
         "entry c1\n");
    SetAndCommit("s2", TGTS_Complete);
    EXPECT_EQ(States(), "221");
    CAry<const STaskInst *> arypinst;
    m_mgr.PredictRollbackRestarts(N("m"), &arypinst);
    ASSERT_EQ(arypinst.C(), 1);
    EXPECT_EQ(arypinst[0], I("s2"));
    EXPECT_EQ(States(), "221"); // a prediction commits nothing
    m_mgr.QueueRollbackAll();
    m_mgr.DrainEventQueue();
    EXPECT_EQ(States(), "210");
}
