#include "ne/core/frameclock.h"
#include "ne/mission/task.h"
#include "ne/mission/taskthunk.h"
#include "ne/world/roster.h"
#include "ne/world/shape.h"
#include "ne/world/worldmgr.h"
#include "ne/world/worldprocess.h"
#include "tests/ne/mission/taskgraphfixture.h"
#include "tests/support/symbolprops.h"

#include <memory>
#include <vector>

namespace {

uint64_t H(const char *psz)
{
    return uint64_t(HashName(psz));
}

// A start instance opening two candidates of one dynamic-branch slot of mission m.
constexpr const char *kszBranches = "inst start\n"
                                    "node m\n"
                                    "inst a node=m branch=0\n"
                                    "inst b node=m branch=0\n"
                                    "next start a b\n"
                                    "branch m pick a b\n"
                                    "entry start\n";

// The task objects reach the process's one manager, so these graphs are bound to it.
struct STaskObjectFixture : STaskGraphFixture
{
    void LiveGlobal(const char *pszText)
    {
        std::string strError;
        ASSERT_TRUE(TgcCompile(pszText, &m_blob, &strError)) << strError;
        ASSERT_TRUE(m_graph.FLoad(m_blob.data(), m_blob.size()));
        ASSERT_TRUE(g_taskgraphmgr.Bind(m_graph.PImage(), m_graph.CbImage()));
        g_taskgraphmgr.GoLive(nullptr, 1);
    }
    void TearDown() override { g_taskgraphmgr.ResetTaskGraph(); }

    static const STaskInst *G(const char *pszLabel)
    {
        return g_taskgraphmgr.PTaskInstByPath(STaskPath{{H(pszLabel)}, 1}, nullptr, 2);
    }
    // Any instance, by its label.
    static const STaskInst *GAny(const char *pszLabel)
    {
        for (int i = 0; i < g_taskgraphmgr.m_cinst; ++i) {
            if (g_taskgraphmgr.m_apinst[i]->m_hash == H(pszLabel))
                return g_taskgraphmgr.m_apinst[i];
        }
        ADD_FAILURE() << "no instance " << pszLabel;
        return nullptr;
    }
};

} // namespace

TEST_F(STaskGraphFixture, DynamicBranchesFollowTheMissionsChoiceUntilOneCompletes)
{
    Live(kszBranches);
    SetAndCommit("start", TGTS_Complete);
    EXPECT_EQ(States(), "200"); // no mission object yet: no branch is taken

    auto pmission = std::make_unique<CMission>();
    pmission->m_pnode = N("m");
    m_mgr.m_anodestate[N("m")->m_i].m_pnodeobj = pmission.get();
    const uint16_t iA = uint16_t(I("a")->m_i), iB = uint16_t(I("b")->m_i);
    pmission->SetBranchChoice(H("pick"), &iA, 1);
    EXPECT_EQ(pmission->m_fBranchDirty, 1);
    m_mgr.m_acause.clear();
    m_mgr.ApplyDynamicBranches(pmission.get());
    EXPECT_EQ(States(), "210");
    EXPECT_EQ(m_mgr.m_acause, (std::vector<uint64_t>{H("DYNAMIC_BRANCH")}));

    pmission->SetBranchChoice(H("pick"), &iB, 1);
    m_mgr.ApplyDynamicBranches(pmission.get());
    EXPECT_EQ(States(), "201");

    // A taken branch stays taken: a new choice no longer re-decides the record.
    SetAndCommit("b", TGTS_Complete);
    pmission->SetBranchChoice(H("pick"), &iA, 1);
    const int cCommit = m_mgr.m_cCommit;
    m_mgr.ApplyDynamicBranches(pmission.get());
    EXPECT_EQ(States(), "202");
    EXPECT_EQ(m_mgr.m_cCommit, cCommit);
    m_mgr.m_anodestate[N("m")->m_i].m_pnodeobj = nullptr;
}

TEST_F(STaskGraphFixture, BranchCandidateIsTestedAgainstTheChoiceOfItsOwnSlot)
{
    // The evaluation itself reads the choice: a candidate opened by its predecessor is
    // available only when picked, and an unknown key picks nothing.
    Live(kszBranches);
    auto pmission = std::make_unique<CMission>();
    pmission->m_pnode = N("m");
    m_mgr.m_anodestate[N("m")->m_i].m_pnodeobj = pmission.get();
    const uint16_t iB = uint16_t(I("b")->m_i);
    pmission->SetBranchChoice(H("other"), &iB, 1);
    pmission->SetBranchChoice(H("pick"), &iB, 1);
    SetAndCommit("start", TGTS_Complete);
    EXPECT_EQ(States(), "201");
    EXPECT_EQ(pmission->PBranchChoice(H("missing")).m_c, 0);
    m_mgr.m_anodestate[N("m")->m_i].m_pnodeobj = nullptr;
}

namespace {

struct STrainerCase
{
    const char *pszName;
    int32_t retraink;
    int32_t stateTrainer; // before the reset
    bool fComplete;       // the task is complete before the reset
    int32_t stateTrainerAfter;
    bool fFlagAfter; // the retrain flag after the reset
};

class TrainerRetrain : public STaskObjectFixture, public ::testing::WithParamInterface<STrainerCase>
{
};

} // namespace

TEST_P(TrainerRetrain, ResetMarksOnlyCompleteIdleRetrainers)
{
    const STrainerCase &tc = GetParam();
    LiveGlobal("inst t\nentry t\n");
    if (tc.fComplete) {
        g_taskgraphmgr.QueueTaskComplete(G("t"));
        g_taskgraphmgr.DrainEventQueue();
    }
    auto ptrainer = std::make_unique<CTrainerTask>();
    ptrainer->BindInst(G("t"));
    ptrainer->m_retraink = tc.retraink;
    ptrainer->m_trainerstate = tc.stateTrainer;
    g_trainertiming.m_tickRetrain = -14400;

    g_taskgraphmgr.ResetTrainerTasks();
    EXPECT_EQ(g_trainertiming.m_tickRetrain, g_frameclock.m_aclk[CLOCKK_Frame].m_tick);
    EXPECT_EQ(ptrainer->m_trainerstate, tc.stateTrainerAfter);
    EXPECT_EQ((g_taskgraphmgr.TaskFlagsOf(G("t")) & kgrfTaskRetrain) != 0, tc.fFlagAfter);
    EXPECT_EQ(g_taskgraphmgr.RunStateOf(G("t")), tc.fComplete ? TGTS_Complete : TGTS_Available);
}

INSTANTIATE_TEST_SUITE_P(Table, TrainerRetrain,
                         ::testing::Values(
                             // Auto retraining runs at once; a trainer without a handler is done straight
                             // away and takes its mark back.
                             STrainerCase{"AutoRunsAndClearsItsMark", RETRAINK_Auto, TRAINERSTATE_Idle, true,
                                          TRAINERSTATE_Done, false},
                             STrainerCase{"ExternalKeepsTheMark", RETRAINK_HandleExternally,
                                          TRAINERSTATE_Idle, true, TRAINERSTATE_Idle, true},
                             STrainerCase{"NoRetrainKindIsNotMarked", RETRAINK_None, TRAINERSTATE_Idle, true,
                                          TRAINERSTATE_Idle, false},
                             STrainerCase{"BusyTrainerIsNotMarked", RETRAINK_Auto, TRAINERSTATE_Running, true,
                                          TRAINERSTATE_Running, false},
                             STrainerCase{"IncompleteTaskIsNotMarked", RETRAINK_Auto, TRAINERSTATE_Idle,
                                          false, TRAINERSTATE_Idle, false}),
                         [](const ::testing::TestParamInfo<STrainerCase> &info) {
                             return std::string(info.param.pszName);
                         });

namespace {

// A warp that stays queued while the test holds it.
class CHeldWarp final : public CWorldProcess
{
public:
    bool Update() override { return true; }
    const char *GetStateName() const override { return "Held"; }
};

} // namespace

TEST_F(STaskObjectFixture, TrainerDoneDuringAWarpFinishesOnceTheWarpIsOver)
{
    LiveGlobal("inst t\nentry t\n");
    g_taskgraphmgr.QueueTaskComplete(G("t"));
    g_taskgraphmgr.DrainEventQueue();
    auto ptrainer = std::make_unique<CTrainerTask>();
    ptrainer->BindInst(G("t"));
    ptrainer->m_retraink = RETRAINK_Auto;
    CHeldWarp warp;
    g_worldmgr.m_apwproc.Append(&warp);

    g_taskgraphmgr.ResetTrainerTasks();
    EXPECT_EQ(ptrainer->m_trainerstate, TRAINERSTATE_Finishing);
    EXPECT_TRUE(ptrainer->m_stage.FRegistered());
    EXPECT_NE(g_taskgraphmgr.TaskFlagsOf(G("t")) & kgrfTaskRetrain, 0);
    g_worldmgr.RunStageList(0, false); // the warp still runs: the trainer keeps waiting
    EXPECT_EQ(ptrainer->m_trainerstate, TRAINERSTATE_Finishing);

    g_worldmgr.m_apwproc.m_c = 0;
    g_worldmgr.RunStageList(0, false);
    EXPECT_EQ(ptrainer->m_trainerstate, TRAINERSTATE_Done);
    EXPECT_FALSE(ptrainer->m_stage.FRegistered());
    EXPECT_EQ(g_taskgraphmgr.TaskFlagsOf(G("t")) & kgrfTaskRetrain, 0);
}

TEST_F(STaskObjectFixture, FrozenRetrainStampStaysFrozen)
{
    g_trainertiming.m_tickRetrain = 0x7fffffff;
    StampRetrain();
    EXPECT_EQ(g_trainertiming.m_tickRetrain, 0x7fffffff);
    g_trainertiming.m_tickRetrain = -14400;
}

TEST_F(STaskObjectFixture, ThunkCompletionQueuesTheInstanceOrTheNodesLastInstance)
{
    LiveGlobal("node m\ninst first node=m\ninst last node=m\nnode g alias\ninst x node=g\n"
               "next first last\nentry first x\n");
    const STaskNode *pnodeM = g_taskgraphmgr.PTaskNodeByName(H("m"));
    const STaskNode *pnodeG = g_taskgraphmgr.PNodeRecord(1); // the alias, which name lookups skip
    const STaskInst *pinstFirst =
        g_taskgraphmgr.PTaskInstByPath(STaskPath{{H("m"), H("first")}, 2}, nullptr, 2);
    ASSERT_TRUE(pnodeM && pnodeG && pinstFirst);

    CBasic *pthunkInst = nullptr, *pthunkMission = nullptr, *pthunkGroup = nullptr;
    TakeObjectRef(&pthunkInst, PTaskThunkNew(pinstFirst, pnodeM));
    TakeObjectRef(&pthunkMission, PTaskThunkNew(nullptr, pnodeM));
    TakeObjectRef(&pthunkGroup, PTaskThunkNew(nullptr, pnodeG));
    EXPECT_EQ(pthunkInst->ClassId(), kcidTaskThunk);
    EXPECT_EQ(pthunkMission->ClassId(), kcidMissionThunk);
    EXPECT_EQ(pthunkGroup->ClassId(), kcidTaskGroupThunk);
    EXPECT_EQ(PTaskThunkNew(nullptr, nullptr), nullptr);

    auto *pthunkM = static_cast<CTaskThunkBase *>(pthunkMission);
    EXPECT_EQ(pthunkM->GetState(), 1);
    pthunkM->Complete(); // the last instance is not available yet: nothing happens
    g_taskgraphmgr.DrainEventQueue();
    EXPECT_EQ(pthunkM->GetState(), 1);
    static_cast<CTaskThunkBase *>(pthunkInst)->Complete();
    g_taskgraphmgr.DrainEventQueue();
    EXPECT_EQ(static_cast<CTaskThunkBase *>(pthunkInst)->GetState(), TGTS_Complete);
    pthunkM->Complete();
    g_taskgraphmgr.DrainEventQueue();
    EXPECT_EQ(pthunkM->GetState(), 2);
    auto *pthunkG = static_cast<CTaskThunkBase *>(pthunkGroup);
    pthunkG->Complete();
    g_taskgraphmgr.DrainEventQueue();
    EXPECT_EQ(pthunkG->GetState(), 2);
    EXPECT_EQ(pthunkG->NameHash(), H("g"));

    DropObjectRef(&pthunkInst);
    DropObjectRef(&pthunkMission);
    DropObjectRef(&pthunkGroup);
}

namespace {

// Two instances under mission m: objects name them through their task slots.
constexpr const char *kszTwoTasks = "node m\n"
                                    "inst t node=m\n"
                                    "inst u node=m\n"
                                    "next t u\n"
                                    "entry t\n";

} // namespace

TEST_F(STaskObjectFixture, ABoundTaskIsTheLiveTaskObjectOfItsInstanceUntilItGoes)
{
    LiveGlobal(kszTwoTasks);
    const int16_t it = GAny("t")->m_i, iu = GAny("u")->m_i;
    auto ptaskA = std::make_unique<CTask>();
    auto ptaskB = std::make_unique<CTask>();
    ptaskA->BindInst(GAny("t"));
    EXPECT_EQ(ptaskA->PTaskInst(), GAny("t"));
    EXPECT_EQ(g_taskgraphmgr.PTaskObject(it), ptaskA.get());

    // An object whose task slot names the instance finds the task, as a roster's "mission" does.
    auto proster = std::make_unique<CRoster>();
    proster->SetTaskSpan(it, it);
    EXPECT_EQ(ReadProp<CBasic *>(kcidRoster, proster.get(), "mission"), ptaskA.get());
    proster->SetTaskSpan(iu, iu);
    EXPECT_EQ(ReadProp<CBasic *>(kcidRoster, proster.get(), "mission"), nullptr);
    proster->SetTaskSpan(-1, -1);
    EXPECT_EQ(ReadProp<CBasic *>(kcidRoster, proster.get(), "mission"), nullptr);

    // Moving to another instance frees the first; a later binder takes an instance over, and the
    // one it replaced no longer clears it when it goes.
    ptaskA->BindInst(GAny("u"));
    EXPECT_EQ(g_taskgraphmgr.PTaskObject(it), nullptr);
    EXPECT_EQ(g_taskgraphmgr.PTaskObject(iu), ptaskA.get());
    ptaskB->BindInst(GAny("u"));
    ptaskA.reset();
    EXPECT_EQ(g_taskgraphmgr.PTaskObject(iu), ptaskB.get());
    ptaskB.reset();
    EXPECT_EQ(g_taskgraphmgr.PTaskObject(iu), nullptr);

    // A group becomes its node's live object until it goes.
    auto pmission = std::make_unique<CMission>();
    pmission->BindNode(g_taskgraphmgr.PTaskNodeByName(H("m")));
    EXPECT_EQ(g_taskgraphmgr.m_anodestate[g_taskgraphmgr.PTaskNodeByName(H("m"))->m_i].m_pnodeobj, pmission.get());
    EXPECT_EQ(PTaskOf(pmission.get()), pmission.get());
    EXPECT_EQ(PTaskOf(proster.get()), nullptr);
    pmission.reset();
    EXPECT_EQ(g_taskgraphmgr.m_anodestate[g_taskgraphmgr.PTaskNodeByName(H("m"))->m_i].m_pnodeobj, nullptr);
}

TEST_F(STaskObjectFixture, StandoffGarrisonsStandInTheirTasksListWhileAdded)
{
    LiveGlobal(kszTwoTasks);
    auto ptask = std::make_unique<CTask>();
    ptask->BindInst(GAny("t"));
    std::vector<std::unique_ptr<CStandoffGarrison>> apgarrison;
    for (int i = 0; i < 3; ++i) {
        apgarrison.push_back(std::make_unique<CStandoffGarrison>());
        apgarrison.back()->SetTaskSpan(GAny("t")->m_i, GAny("t")->m_i);
        apgarrison.back()->OnAdd();
    }
    const auto garrisons = [&] {
        std::vector<CLo *> aplo;
        for (int i = 0; i < ptask->Garrisons().C(); ++i)
            aplo.push_back(ptask->Garrisons()[i]);
        return aplo;
    };
    CLo *pA = apgarrison[0].get(), *pB = apgarrison[1].get(), *pC = apgarrison[2].get();
    EXPECT_EQ(garrisons(), (std::vector<CLo *>{pA, pB, pC}));
    apgarrison[0]->OnRemove(); // leaving keeps the others' order
    EXPECT_EQ(garrisons(), (std::vector<CLo *>{pB, pC}));
    apgarrison[2].reset(); // one that dies leaves an empty entry, never a dangling one
    EXPECT_EQ(garrisons(), (std::vector<CLo *>{pB, nullptr}));

    // A garrison whose task slot names no live task object joins nothing and leaves quietly.
    CStandoffGarrison garrisonLone;
    garrisonLone.SetTaskSpan(GAny("u")->m_i, GAny("u")->m_i);
    garrisonLone.OnAdd();
    garrisonLone.OnRemove();
    EXPECT_EQ(garrisons(), (std::vector<CLo *>{pB, nullptr}));
}

TEST_F(STaskObjectFixture, ARosterFollowsTheTaskPathsOfItsOwningComponent)
{
    LiveGlobal(kszTwoTasks);
    const STaskPath pathT = g_taskgraphmgr.PathOfInst(GAny("t"));
    const STaskPath pathU = g_taskgraphmgr.PathOfInst(GAny("u"));
    CLo compA, compB, compNone;
    compA.SetTaskSpan(GAny("t")->m_i, GAny("u")->m_i);
    compB.SetTaskSpan(GAny("u")->m_i, GAny("u")->m_i);
    auto proster = std::make_unique<CRoster>();

    proster->SetOwningComponent(&compA);
    EXPECT_EQ(g_taskgraphmgr.CSubscriber(pathT), 1);
    EXPECT_EQ(g_taskgraphmgr.CSubscriber(pathU), 1);
    proster->SetOwningComponent(&compB); // the old paths go, one task named twice is one path
    EXPECT_EQ(g_taskgraphmgr.CSubscriber(pathT), 0);
    EXPECT_EQ(g_taskgraphmgr.CSubscriber(pathU), 1);
    proster->SetOwningComponent(&compNone); // a component without tasks subscribes to nothing
    EXPECT_EQ(g_taskgraphmgr.CSubscriber(pathU), 0);

    proster->SetOwningComponent(&compA);
    proster.reset(); // a roster that goes takes its subscriptions with it
    EXPECT_EQ(g_taskgraphmgr.CSubscriber(pathT), 0);
    EXPECT_EQ(g_taskgraphmgr.CSubscriber(pathU), 0);
}
