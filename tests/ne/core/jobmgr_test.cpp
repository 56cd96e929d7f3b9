#include "ne/core/jobdep.h"
#include "ne/core/jobmgr.h"
#include "ne/core/platform_thread.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <pthread.h>
#include <set>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

CJobManager *PStartedJobManager()
{
    CJobManager *pjobmgr = PJobManager();
    if (!pjobmgr->CWorker()) {
        EXPECT_TRUE(pjobmgr->StartWorkers(-1));
    }
    return pjobmgr;
}

void NoteRun(void *pv)
{
    static_cast<std::atomic<int> *>(pv)->fetch_add(1);
}

// Records the order in which jobs ran.
struct SOrder
{
    std::atomic<int> iNext{0};
    int aiSeen[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};
struct SOrderJob
{
    SOrder *porder;
    int iSlot;
};
void RecordOrder(void *pv)
{
    SOrderJob *pjob = static_cast<SOrderJob *>(pv);
    pjob->porder->aiSeen[pjob->iSlot] = pjob->porder->iNext.fetch_add(1);
}

// Parks every worker of a class until released, so the test thread is the only one left to run
// that class's jobs.
class CWorkerBlock
{
public:
    CWorkerBlock(CJobManager *pjobmgr, int cls) : m_pjobmgr(pjobmgr)
    {
        m_batch.m_batch.m_class = cls;
        for (int i = 0; i < CJobManager::s_cWorkersPerClass; ++i)
            m_batch.m_batch.AppendJob(Block, this);
        m_pjobmgr->SubmitBatch(&m_batch.m_batch, false);
        for (int c; (c = m_cBlocked.load()) < CJobManager::s_cWorkersPerClass;)
            m_cBlocked.wait(c);
    }
    ~CWorkerBlock()
    {
        m_fRelease = true;
        m_fRelease.notify_all();
        m_pjobmgr->WaitForBatch(&m_batch.m_batch, 1);
    }

private:
    static void Block(void *pv)
    {
        CWorkerBlock *pblock = static_cast<CWorkerBlock *>(pv);
        pblock->m_cBlocked.fetch_add(1);
        pblock->m_cBlocked.notify_all();
        pblock->m_fRelease.wait(false);
    }
    CJobManager *m_pjobmgr;
    CJobBatchFixed<CJobManager::s_cWorkersPerClassMax> m_batch;
    std::atomic<int> m_cBlocked{0};
    std::atomic<bool> m_fRelease{false};
};

} // namespace

TEST(JobWorkerCounts, DefaultAndOverriddenCounts)
{
    struct Case
    {
        int cHardware;
        int32_t cOverride;
        int32_t cWorkers;
        int32_t cCores;
        uint64_t maskMain;
    };
    const Case aCase[] = {
        {8, -1, 7, 8, 0},
        {2, -1, 4, 2, 0},
        {32, -1, 10, 11, 0},
        {1, -1, 4, 1, 0},
        {0, -1, 4, 1, 0},
        {8, 3, 3, 8, 0x7},
        {16, 40, 16, 11, 0},
        {8, 8, 8, 8, 0},
        {64, 20, 16, 11, 0xffff},
        // An override that would leave no workers keeps the default.
        {8, 0, 7, 8, 0},
        {8, -5, 7, 8, 0},
    };
    for (const Case &c : aCase) {
        const SJobWorkerCounts counts = JobWorkerCountsFor(c.cHardware, c.cOverride);
        EXPECT_EQ(counts.cWorkersPerClass, c.cWorkers) << c.cHardware << " " << c.cOverride;
        EXPECT_EQ(counts.cCores, c.cCores) << c.cHardware << " " << c.cOverride;
        EXPECT_EQ(counts.maskMainAffinity, c.maskMain) << c.cHardware << " " << c.cOverride;
        EXPECT_EQ(counts.fOverridden, c.cOverride > 0);
    }
}

// A manager without workers: the calling thread is the only one that runs jobs, so queue order
// and hand-out rules can be checked exactly.
TEST(JobManagerQueue, JobsAreHandedOutInQueueOrder)
{
    CJobManager jobmgr;
    std::atomic<int> cRun{0};
    CJobBatchFixed<2> batchBack, batchFront, batchLow;
    batchBack.m_batch.AppendJob(NoteRun, &cRun);
    batchBack.m_batch.AppendJob(NoteRun, &cRun);
    batchFront.m_batch.AppendJob(NoteRun, &cRun);
    batchLow.m_batch.m_class = CJobBatch::s_classLow;
    batchLow.m_batch.AppendJob(NoteRun, &cRun);
    ASSERT_TRUE(jobmgr.SubmitBatch(&batchBack.m_batch, false));
    ASSERT_TRUE(jobmgr.SubmitBatch(&batchFront.m_batch, true));
    ASSERT_TRUE(jobmgr.SubmitBatch(&batchLow.m_batch, false));
    EXPECT_EQ(batchBack.m_batch.m_cPending.load(), 2);

    CJobBatch *pbatch = nullptr;
    SJob *pjob = jobmgr.PPopJob(1, &pbatch, nullptr);
    ASSERT_NE(pjob, nullptr);
    EXPECT_EQ(pbatch, &batchFront.m_batch);
    EXPECT_EQ(pjob->m_state, SJob::s_stateRunning);
    EXPECT_EQ(batchFront.m_batch.m_state.load(), CJobBatch::s_stateHandedOut);
    EXPECT_FALSE(jobmgr.FTryFinishBatch(&batchFront.m_batch));
    CJobBatch::RunJob(pjob, pbatch);
    EXPECT_EQ(pjob->m_state, SJob::s_stateFinished);
    EXPECT_TRUE(jobmgr.FTryFinishBatch(&batchFront.m_batch));
    EXPECT_EQ(batchFront.m_batch.m_state.load(), CJobBatch::s_stateDone);

    // A batch stays queued until its last job is handed out.
    pjob = jobmgr.PPopJob(1, &pbatch, nullptr);
    EXPECT_EQ(pbatch, &batchBack.m_batch);
    EXPECT_EQ(batchBack.m_batch.m_state.load(), CJobBatch::s_stateQueued);
    CJobBatch::RunJob(pjob, pbatch);
    // An own batch that left the queue hands out nothing more.
    pjob = jobmgr.PPopJob(1, &pbatch, &batchBack.m_batch);
    ASSERT_EQ(pbatch, &batchBack.m_batch);
    CJobBatch::RunJob(pjob, pbatch);
    EXPECT_EQ(jobmgr.PPopJob(1, &pbatch, &batchBack.m_batch), nullptr);
    EXPECT_EQ(jobmgr.PPopJob(1, &pbatch, nullptr), nullptr);

    // The other class has its own queue.
    EXPECT_EQ(jobmgr.PPopJob(0, &pbatch, &batchBack.m_batch), nullptr);
    jobmgr.WaitForBatch(&batchLow.m_batch, 0);
    EXPECT_EQ(cRun.load(), 4);
    EXPECT_EQ(batchLow.m_batch.m_state.load(), CJobBatch::s_stateDone);
}

TEST(JobManagerQueue, BatchesThatCannotBeQueuedAreRefusedOrCompleteAtOnce)
{
    CJobManager jobmgr;
    CJobBatchFixed<1> batchEmpty, batchBadClass, batchTwice;
    EXPECT_TRUE(jobmgr.SubmitBatch(&batchEmpty.m_batch, false));
    EXPECT_EQ(batchEmpty.m_batch.m_state.load(), CJobBatch::s_stateDone);
    EXPECT_EQ(batchEmpty.m_batch.m_cPending.load(), 0);
    jobmgr.WaitForBatch(&batchEmpty.m_batch, 0);

    batchBadClass.m_batch.m_class = -1;
    batchBadClass.m_batch.AppendJob(NoteRun, nullptr);
    EXPECT_FALSE(jobmgr.SubmitBatch(&batchBadClass.m_batch, false));
    EXPECT_EQ(batchBadClass.m_batch.m_state.load(), CJobBatch::s_stateNew);
    jobmgr.WaitForBatch(&batchBadClass.m_batch, 0); // not submitted: returns at once

    std::atomic<int> cRun{0};
    batchTwice.m_batch.AppendJob(NoteRun, &cRun);
    EXPECT_TRUE(jobmgr.SubmitBatch(&batchTwice.m_batch, false));
    EXPECT_FALSE(jobmgr.SubmitBatch(&batchTwice.m_batch, true));
    jobmgr.WaitForBatch(&batchTwice.m_batch, 1);
    EXPECT_EQ(cRun.load(), 1);
}

TEST(JobManagerQueue, BatchListGoesToEachBatchsClassAndKeepsTheRefused)
{
    CJobManager jobmgr;
    std::atomic<int> cRun{0};
    CJobBatchFixed<1> abatch[4];
    abatch[0].m_batch.AppendJob(NoteRun, &cRun);
    abatch[1].m_batch.m_class = CJobBatch::s_classLow;
    abatch[1].m_batch.AppendJob(NoteRun, &cRun);
    abatch[2].m_batch.m_class = 7;
    abatch[2].m_batch.AppendJob(NoteRun, &cRun);
    // abatch[3] is empty.
    CJobBatchList list;
    for (auto &batch : abatch)
        list.PushBack(&batch.m_batch);
    jobmgr.SubmitBatchList(&list, false);
    EXPECT_EQ(list.m_pbatchHead, &abatch[2].m_batch);
    EXPECT_EQ(list.m_pbatchTail, &abatch[2].m_batch);
    EXPECT_EQ(abatch[3].m_batch.m_state.load(), CJobBatch::s_stateDone);

    CJobBatch *pbatch = nullptr;
    EXPECT_NE(jobmgr.PPopJob(0, &pbatch, nullptr), nullptr);
    EXPECT_EQ(pbatch, &abatch[1].m_batch);
    CJobBatch::RunJob(pbatch->PJob(0), pbatch);
    jobmgr.WaitForBatch(&abatch[0].m_batch, 1);
    EXPECT_EQ(cRun.load(), 2);
}

TEST(JobManagerQueue, WaitRunsOnlyOwnJobsInModeOne)
{
    CJobManager jobmgr;
    std::atomic<int> cOther{0}, cOwn{0};
    CJobBatchFixed<3> batchOther, batchOwn;
    for (int i = 0; i < 3; ++i) {
        batchOther.m_batch.AppendJob(NoteRun, &cOther);
        batchOwn.m_batch.AppendJob(NoteRun, &cOwn);
    }
    jobmgr.SubmitBatch(&batchOther.m_batch, false);
    jobmgr.SubmitBatch(&batchOwn.m_batch, false);
    jobmgr.WaitForBatch(&batchOwn.m_batch, 1);
    EXPECT_EQ(cOwn.load(), 3);
    EXPECT_EQ(cOther.load(), 0);
    EXPECT_EQ(batchOther.m_batch.m_state.load(), CJobBatch::s_stateQueued);
    // Any other mode helps with whatever is at the head of the queue.
    jobmgr.WaitForBatch(&batchOther.m_batch, 0);
    EXPECT_EQ(cOther.load(), 3);
}

TEST(JobManager, JobMemoryIsABumpArenaOpenForOneFrame)
{
    CJobManager *pjobmgr = PStartedJobManager();
    EXPECT_EQ(pjobmgr->PvAllocJobMemory(16, 16), nullptr); // closed until the first reset
    pjobmgr->ResetJobArena();
    EXPECT_EQ(pjobmgr->PvAllocJobMemory(0, 16), nullptr);

    uint8_t *pb1 = static_cast<uint8_t *>(pjobmgr->PvAllocJobMemory(1, 1));
    uint8_t *pb2 = static_cast<uint8_t *>(pjobmgr->PvAllocJobMemory(100, 128));
    ASSERT_NE(pb1, nullptr);
    ASSERT_NE(pb2, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pb1) % CJobManager::s_cbArenaAlign, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pb2) % 128, 0u);
    EXPECT_EQ(pb2, pb1 + 128);

    // Exactly the remaining space succeeds; the next request fails until the next frame.
    const uint32_t cbRest = CJobManager::s_cbArena - (128 + 100);
    uint8_t *pbRest = static_cast<uint8_t *>(pjobmgr->PvAllocJobMemory(cbRest, 1));
    EXPECT_EQ(pbRest, pb2 + 100);
    EXPECT_EQ(pjobmgr->PvAllocJobMemory(1, 1), nullptr);
    EXPECT_EQ(pjobmgr->PvAllocJobMemory(1, 1), nullptr);
    pjobmgr->ResetJobArena();
    EXPECT_EQ(pjobmgr->PvAllocJobMemory(1, 1), pb1);
    pjobmgr->CloseJobArena();
    EXPECT_EQ(pjobmgr->PvAllocJobMemory(1, 1), nullptr);
}

TEST(JobManager, ConcurrentJobMemoryRequestsGetDisjointBlocks)
{
    CJobManager *pjobmgr = PStartedJobManager();
    pjobmgr->ResetJobArena();
    constexpr int s_cThread = 4;
    constexpr uint32_t s_cb = 64;
    std::vector<uintptr_t> aau[s_cThread];
    struct SArg
    {
        CJobManager *pjobmgr;
        std::vector<uintptr_t> *pau;
    } aarg[s_cThread];
    ksd::Platform::Thread athread[s_cThread];
    for (int i = 0; i < s_cThread; ++i) {
        aarg[i] = {pjobmgr, &aau[i]};
        athread[i].Start(
            [](void *pv) -> int {
                SArg *parg = static_cast<SArg *>(pv);
                while (void *pvBlock = parg->pjobmgr->PvAllocJobMemory(s_cb, 16))
                    parg->pau->push_back(reinterpret_cast<uintptr_t>(pvBlock));
                return 0;
            },
            &aarg[i]);
    }
    std::set<uintptr_t> setu;
    for (int i = 0; i < s_cThread; ++i) {
        athread[i].Join();
        setu.insert(aau[i].begin(), aau[i].end());
    }
    EXPECT_EQ(setu.size(), size_t(CJobManager::s_cbArena / s_cb));
    pjobmgr->CloseJobArena();
}

namespace {

// A parallel loop as the engine's callers write it: a batch of identical jobs that take items
// from a shared counter, with the caller taking items too.
struct SLoop
{
    std::atomic<int> iNext{0};
    int cItem = 0;
    std::atomic<uint8_t> *pacRun = nullptr;
};
void LoopBody(void *pv)
{
    SLoop *ploop = static_cast<SLoop *>(pv);
    for (int i; (i = ploop->iNext.fetch_add(1, std::memory_order_relaxed)) < ploop->cItem;)
        ploop->pacRun[i].fetch_add(1, std::memory_order_relaxed);
}

struct SItemsJob
{
    std::atomic<uint8_t> *pacRun;
    int iFirst;
    int cItem;
};
void ItemsBody(void *pv)
{
    SItemsJob *pjob = static_cast<SItemsJob *>(pv);
    for (int i = 0; i < pjob->cItem; ++i)
        pjob->pacRun[pjob->iFirst + i].fetch_add(1, std::memory_order_relaxed);
}

} // namespace

TEST(JobManager, StressEveryItemRunsExactlyOnce)
{
    CJobManager *pjobmgr = PStartedJobManager();
    constexpr int s_cItem = 1'000'000;
    std::unique_ptr<std::atomic<uint8_t>[]> acRun(new std::atomic<uint8_t>[s_cItem]);

    // Parallel loops in both classes.
    for (int cls = 0; cls < CJobManager::s_cClass; ++cls) {
        for (int i = 0; i < s_cItem; ++i)
            acRun[i].store(0, std::memory_order_relaxed);
        SLoop loop;
        loop.cItem = s_cItem;
        loop.pacRun = acRun.get();
        CJobBatchFixed<16> batch;
        batch.m_batch.m_class = cls;
        const int cJob = CJobManager::s_cCores < 16 ? CJobManager::s_cCores : 16;
        for (int i = 0; i < cJob; ++i)
            batch.m_batch.AppendJob(LoopBody, &loop);
        ASSERT_TRUE(pjobmgr->SubmitBatch(&batch.m_batch, false));
        LoopBody(&loop);
        pjobmgr->WaitForBatch(&batch.m_batch, 1);
        for (int i = 0; i < s_cItem; ++i)
            ASSERT_EQ(acRun[i].load(), 1) << "class " << cls << " item " << i;
    }

    // Many small batches from several submitting threads at once, mixing classes, queue ends and
    // wait modes; waiters help.
    for (int i = 0; i < s_cItem; ++i)
        acRun[i].store(0, std::memory_order_relaxed);
    constexpr int s_cSubmitter = 4;
    constexpr int s_cBatchPer = 250;
    constexpr int s_cJobPer = 40;
    constexpr int s_cItemPerJob = s_cItem / (s_cSubmitter * s_cBatchPer * s_cJobPer);
    static_assert(s_cItemPerJob * s_cSubmitter * s_cBatchPer * s_cJobPer == s_cItem);
    struct SSubmitter
    {
        CJobManager *pjobmgr;
        std::atomic<uint8_t> *pacRun;
        int iSubmitter;
    } asub[s_cSubmitter];
    ksd::Platform::Thread athread[s_cSubmitter];
    for (int iSub = 0; iSub < s_cSubmitter; ++iSub) {
        asub[iSub] = {pjobmgr, acRun.get(), iSub};
        athread[iSub].Start(
            [](void *pv) -> int {
                SSubmitter *psub = static_cast<SSubmitter *>(pv);
                std::vector<CJobBatchFixed<s_cJobPer>> abatch(s_cBatchPer);
                std::vector<SItemsJob> ajob(s_cBatchPer * s_cJobPer);
                int iItem = psub->iSubmitter * s_cBatchPer * s_cJobPer * s_cItemPerJob;
                for (int iBatch = 0; iBatch < s_cBatchPer; ++iBatch) {
                    CJobBatch *pbatch = &abatch[iBatch].m_batch;
                    pbatch->m_class = iBatch % 2;
                    for (int iJob = 0; iJob < s_cJobPer; ++iJob) {
                        SItemsJob *pjob = &ajob[iBatch * s_cJobPer + iJob];
                        *pjob = {psub->pacRun, iItem, s_cItemPerJob};
                        iItem += s_cItemPerJob;
                        pbatch->AppendJob(ItemsBody, pjob);
                    }
                    psub->pjobmgr->SubmitBatch(pbatch, iBatch % 3 == 0);
                }
                for (int iBatch = 0; iBatch < s_cBatchPer; ++iBatch)
                    psub->pjobmgr->WaitForBatch(&abatch[iBatch].m_batch, iBatch % 2);
                return 0;
            },
            &asub[iSub]);
    }
    for (auto &thread : athread)
        thread.Join();
    for (int i = 0; i < s_cItem; ++i)
        ASSERT_EQ(acRun[i].load(), 1) << "item " << i;
}

TEST(JobManager, WaitingThreadRunsQueuedJobsItself)
{
    CJobManager *pjobmgr = PStartedJobManager();
    CWorkerBlock block(pjobmgr, CJobBatch::s_classNormal);

    struct SRecord
    {
        uint32_t aThreadId[3];
    } rec = {};
    struct SArg
    {
        SRecord *prec;
        int i;
    } aarg[3];
    CJobBatchFixed<3> batchOther, batchOwn;
    std::atomic<int> cOther{0};
    batchOther.m_batch.AppendJob(NoteRun, &cOther);
    for (int i = 0; i < 3; ++i) {
        aarg[i] = {&rec, i};
        batchOwn.m_batch.AppendJob(
            [](void *pv) {
                SArg *parg = static_cast<SArg *>(pv);
                parg->prec->aThreadId[parg->i] = ksd::Platform::CurrentThreadId();
            },
            &aarg[i]);
    }
    pjobmgr->SubmitBatch(&batchOther.m_batch, false);
    pjobmgr->SubmitBatch(&batchOwn.m_batch, false);
    // Every worker of the class is busy, so the waiter must run its batch's jobs itself, and in
    // mode 1 only those.
    pjobmgr->WaitForBatch(&batchOwn.m_batch, 1);
    for (uint32_t threadId : rec.aThreadId)
        EXPECT_EQ(threadId, ksd::Platform::CurrentThreadId());
    EXPECT_EQ(cOther.load(), 0);
    pjobmgr->WaitForBatch(&batchOther.m_batch, 0);
    EXPECT_EQ(cOther.load(), 1);
}

TEST(JobManager, EveryWaiterWakesWhenItsBatchCompletes)
{
    CJobManager *pjobmgr = PStartedJobManager();
    constexpr int s_cBatch = 4;
    ASSERT_GE(CJobManager::s_cWorkersPerClass, s_cBatch);
    struct SShared
    {
        std::atomic<int> cStarted{0};
        std::atomic<int> cWaiting{0};
        std::atomic<bool> fRelease{false};
    } shared;
    CJobBatchFixed<1> abatch[s_cBatch];
    for (auto &batch : abatch) {
        batch.m_batch.AppendJob(
            [](void *pv) {
                SShared *pshared = static_cast<SShared *>(pv);
                pshared->cStarted.fetch_add(1);
                pshared->fRelease.wait(false);
            },
            &shared);
        pjobmgr->SubmitBatch(&batch.m_batch, false);
    }
    while (shared.cStarted.load() < s_cBatch)
        sched_yield();

    // Each waiter's batch is handed out already, so in mode 1 it can only sleep until its batch
    // completes; every completion must reach every sleeper.
    struct SWaiter
    {
        CJobManager *pjobmgr;
        CJobBatch *pbatch;
        SShared *pshared;
    } awaiter[s_cBatch];
    ksd::Platform::Thread athread[s_cBatch];
    for (int i = 0; i < s_cBatch; ++i) {
        awaiter[i] = {pjobmgr, &abatch[i].m_batch, &shared};
        athread[i].Start(
            [](void *pv) -> int {
                SWaiter *pwaiter = static_cast<SWaiter *>(pv);
                pwaiter->pshared->cWaiting.fetch_add(1);
                pwaiter->pjobmgr->WaitForBatch(pwaiter->pbatch, 1);
                return 0;
            },
            &awaiter[i]);
    }
    while (shared.cWaiting.load() < s_cBatch)
        sched_yield();
    for (int i = 0; i < 1000; ++i)
        sched_yield();
    shared.fRelease = true;
    shared.fRelease.notify_all();
    for (auto &thread : athread)
        thread.Join();
    for (auto &batch : abatch)
        EXPECT_EQ(batch.m_batch.m_state.load(), CJobBatch::s_stateDone);
}

TEST(JobManager, NestedWaitsProgressWhenEveryWorkerWaits)
{
    CJobManager *pjobmgr = PStartedJobManager();
    // Each outer job submits and waits for an inner batch; with more outer jobs than workers
    // every worker ends up waiting, and only helping lets the inner jobs run.
    struct SOuter
    {
        CJobManager *pjobmgr;
        std::atomic<int> *pcInner;
    };
    std::atomic<int> cInner{0};
    const int cOuter = 2 * CJobManager::s_cWorkersPerClass;
    std::vector<SOuter> aouter(cOuter, SOuter{pjobmgr, &cInner});
    CJobBatchFixed<2 * CJobManager::s_cWorkersPerClassMax> batch;
    for (int i = 0; i < cOuter; ++i)
        batch.m_batch.AppendJob(
            [](void *pv) {
                SOuter *pouter = static_cast<SOuter *>(pv);
                CJobBatchFixed<4> batchInner;
                for (int j = 0; j < 4; ++j)
                    batchInner.m_batch.AppendJob(NoteRun, pouter->pcInner);
                pouter->pjobmgr->SubmitBatch(&batchInner.m_batch, true);
                pouter->pjobmgr->WaitForBatch(&batchInner.m_batch, 0);
            },
            &aouter[i]);
    pjobmgr->SubmitBatch(&batch.m_batch, false);
    pjobmgr->WaitForBatch(&batch.m_batch, 0);
    EXPECT_EQ(cInner.load(), 4 * cOuter);
}

TEST(JobManager, EachClassRunsOnItsOwnWorkers)
{
    CJobManager *pjobmgr = PStartedJobManager();
    const int niceBase = getpriority(PRIO_PROCESS, getpid());
    struct SSeen
    {
        int32_t cls;
        int nice;
        char szName[16];
    };
    for (int cls = 0; cls < CJobManager::s_cClass; ++cls) {
        constexpr int s_cJob = 32;
        SSeen aseen[s_cJob] = {};
        CJobBatchFixed<s_cJob> batch;
        batch.m_batch.m_class = cls;
        for (int i = 0; i < s_cJob; ++i)
            batch.m_batch.AppendJob(
                [](void *pv) {
                    SSeen *pseen = static_cast<SSeen *>(pv);
                    pseen->cls = ClassJobWorkerCur();
                    pseen->nice = getpriority(PRIO_PROCESS, id_t(gettid()));
                    pthread_getname_np(pthread_self(), pseen->szName, sizeof(pseen->szName));
                },
                &aseen[i]);
        pjobmgr->SubmitBatch(&batch.m_batch, false);
        // Poll rather than wait so that this thread runs none of the jobs.
        while (!pjobmgr->FTryFinishBatch(&batch.m_batch))
            sched_yield();
        const int niceExpected = cls == 0 ? (niceBase + 5 > 19 ? 19 : niceBase + 5) : niceBase;
        for (const SSeen &seen : aseen) {
            EXPECT_EQ(seen.cls, cls);
            EXPECT_STREQ(seen.szName, cls == 0 ? "JobWorkerLow" : "JobWorker");
            EXPECT_EQ(seen.nice, niceExpected);
        }
    }
    EXPECT_EQ(ClassJobWorkerCur(), -1);
    EXPECT_FALSE(pjobmgr->StartWorkers(-1)); // once only
}

TEST(JobDependency, BatchesRunAfterTheirInputs)
{
    PStartedJobManager();
    CJobManager *pjobmgr = PJobManager();
    SOrder order;
    SOrderJob ajob[3] = {{&order, 0}, {&order, 1}, {&order, 2}};

    // Two inputs: the parked batch is queued by the second release only.
    CJobDependency dep;
    dep.AddCount(2);
    CJobBatchFixed<1> batchAfter;
    batchAfter.m_batch.AppendJob(RecordOrder, &ajob[2]);
    ASSERT_TRUE(dep.SubmitWhenReady(&batchAfter.m_batch));
    EXPECT_EQ(batchAfter.m_batch.m_state.load(), CJobBatch::s_stateParked);

    struct SInput
    {
        SOrderJob *pjob;
        CJobDependency *pdep;
    } ainput[2] = {{&ajob[0], &dep}, {&ajob[1], &dep}};
    CJobBatchFixed<2> batchInputs;
    for (SInput &input : ainput)
        batchInputs.m_batch.AppendJob(
            [](void *pv) {
                SInput *pinput = static_cast<SInput *>(pv);
                RecordOrder(pinput->pjob);
                pinput->pdep->Release();
            },
            &input);
    pjobmgr->SubmitBatch(&batchInputs.m_batch, false);
    pjobmgr->WaitForBatch(&batchAfter.m_batch, 0);
    pjobmgr->WaitForBatch(&batchInputs.m_batch, 0);
    EXPECT_EQ(order.aiSeen[2], 2);
    EXPECT_EQ(dep.m_state.load(), CJobDependency::s_stateFired);

    // No inputs: queued at once.
    CJobDependency depFree;
    std::atomic<int> cRun{0};
    CJobBatchFixed<1> batchFree;
    batchFree.m_batch.AppendJob(NoteRun, &cRun);
    ASSERT_TRUE(depFree.SubmitWhenReady(&batchFree.m_batch));
    EXPECT_NE(batchFree.m_batch.m_state.load(), CJobBatch::s_stateParked);
    pjobmgr->WaitForBatch(&batchFree.m_batch, 1);
    EXPECT_EQ(cRun.load(), 1);
}

TEST(JobDependency, DependentsFireInChainOrder)
{
    CJobManager *pjobmgr = PStartedJobManager();
    SOrder order;
    SOrderJob ajob[2] = {{&order, 0}, {&order, 1}};
    CJobDependency depFirst, depSecond;
    depFirst.AddCount(1);
    depSecond.AddCount(1); // depFirst is depSecond's one input
    depFirst.AddDependent(&depSecond);
    EXPECT_EQ(depSecond.m_state.load(), CJobDependency::s_stateArmed);

    CJobBatchFixed<1> batchFirst, batchSecond;
    batchFirst.m_batch.AppendJob(RecordOrder, &ajob[0]);
    batchSecond.m_batch.AppendJob(RecordOrder, &ajob[1]);
    depSecond.SubmitWhenReady(&batchSecond.m_batch);
    depFirst.SubmitWhenReady(&batchFirst.m_batch);
    EXPECT_EQ(batchSecond.m_batch.m_state.load(), CJobBatch::s_stateParked);

    EXPECT_EQ(depFirst.Release(), 1);
    pjobmgr->WaitForBatch(&batchFirst.m_batch, 0);
    pjobmgr->WaitForBatch(&batchSecond.m_batch, 0);
    EXPECT_EQ(order.aiSeen[0], 0);
    EXPECT_EQ(order.aiSeen[1], 1);
    EXPECT_EQ(depSecond.m_state.load(), CJobDependency::s_stateFired);

    // A dependent added after firing is released at once.
    CJobDependency depLate;
    depLate.AddCount(1);
    depFirst.AddDependent(&depLate);
    EXPECT_EQ(depLate.m_cRef.load(), 0);
    EXPECT_EQ(depLate.m_state.load(), CJobDependency::s_stateFired);
}

TEST(JobDependency, ResetReleasesWaitersOfParkedBatches)
{
    CJobManager *pjobmgr = PStartedJobManager();
    CJobDependency dep;
    dep.AddCount(1);
    std::atomic<int> cRun{0};
    CJobBatchFixed<2> batch;
    batch.m_batch.AppendJob(NoteRun, &cRun);
    batch.m_batch.AppendJob(NoteRun, &cRun);
    dep.SubmitWhenReady(&batch.m_batch);

    struct SWaiter
    {
        CJobManager *pjobmgr;
        CJobBatch *pbatch;
        std::atomic<bool> fWaiting{false};
    } waiter{pjobmgr, &batch.m_batch};
    ksd::Platform::Thread thread;
    thread.Start(
        [](void *pv) -> int {
            SWaiter *pwaiter = static_cast<SWaiter *>(pv);
            pwaiter->fWaiting = true;
            pwaiter->pjobmgr->WaitForBatch(pwaiter->pbatch, 1);
            return 0;
        },
        &waiter);
    while (!waiter.fWaiting.load())
        sched_yield();

    EXPECT_EQ(dep.Reset(), 1);
    thread.Join(); // the waiter is not stranded
    EXPECT_EQ(cRun.load(), 0);
    EXPECT_EQ(batch.m_batch.PJob(0)->m_state, SJob::s_stateWaiting);
    EXPECT_EQ(batch.m_batch.m_state.load(), CJobBatch::s_stateDone);
    EXPECT_EQ(dep.m_state.load(), CJobDependency::s_stateIdle);
    EXPECT_EQ(dep.m_cRef.load(), 0);
    EXPECT_TRUE(dep.m_listParked.FEmpty());

    // The dependency works again after the reset.
    CJobBatchFixed<1> batchAgain;
    batchAgain.m_batch.AppendJob(NoteRun, &cRun);
    dep.AddCount(1);
    dep.SubmitWhenReady(&batchAgain.m_batch);
    dep.Release();
    pjobmgr->WaitForBatch(&batchAgain.m_batch, 0);
    EXPECT_EQ(cRun.load(), 1);
}

TEST(JobDependency, EmptyBatchCompletesWithoutParking)
{
    CJobDependency dep;
    dep.AddCount(1);
    CJobBatchFixed<1> batch;
    EXPECT_TRUE(dep.SubmitWhenReady(&batch.m_batch));
    EXPECT_EQ(batch.m_batch.m_state.load(), CJobBatch::s_stateDone);
    EXPECT_TRUE(dep.m_listParked.FEmpty());
}
