#pragma once

#include "ne/core/platform_thread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// The job system: two classes of worker threads, one queue of job batches per class, dependency
// counters that hold batches back (jobdep.h), and a job-memory arena valid for one frame.
// Threads waiting for a batch run queued jobs of its class instead of sleeping.

using PFNJOB = void (*)(void *pvArg);

struct SJob
{
    static constexpr int32_t s_stateWaiting = 0;
    static constexpr int32_t s_stateRunning = 1;
    static constexpr int32_t s_stateFinished = 2;

    int32_t m_state;
    PFNJOB m_pfn;
    void *m_pvArg;
};
static_assert(sizeof(SJob) == 24, "jobs are 24-byte records");

// A batch header; its m_cJob jobs follow it directly in memory. The creator owns the memory
// (a stack frame, job memory, or a CJobBatchFixed) and keeps it alive until the batch is done.
// m_iJobNext and the links are guarded by the lock of the queue the batch is in.
class CJobBatch
{
public:
    static constexpr int32_t s_stateNew = 0;
    static constexpr int32_t s_stateParked = 1;    // waiting on a dependency
    static constexpr int32_t s_stateQueued = 2;    // in its class queue
    static constexpr int32_t s_stateHandedOut = 3; // every job handed out, off the queue
    static constexpr int32_t s_stateDone = 4;

    static constexpr int32_t s_classLow = 0;
    static constexpr int32_t s_classNormal = 1;

    // Bytes a batch of cJob jobs takes (header and jobs).
    static constexpr uint32_t CbFor(int cJob) { return 40 + 24 * uint32_t(cJob); }

    // A fresh batch: state new, no jobs, class normal, pending not yet counted, unlinked.
    void Init();
    SJob *PJob(int iJob) { return reinterpret_cast<SJob *>(this + 1) + iJob; }
    // Writes the next job; the creator provides room for it after the header.
    void AppendJob(PFNJOB pfn, void *pvArg);

    // Marks the batch done without running its jobs (no jobs, or dropped). Its owner may free it
    // as soon as this returns.
    void FinishUnrun();

    // Runs a job taken with CJobManager::PPopJob and does its completion bookkeeping.
    static void RunJob(SJob *pjob, CJobBatch *pbatch);

    std::atomic<int32_t> m_state;
    int32_t m_cJob;
    int32_t m_iJobNext;
    int32_t m_class;                 // 0 or 1; anything else is not queueable
    std::atomic<int32_t> m_cPending; // jobs not finished; -1 until counted at submission
    CJobBatch *m_pbatchNext;
    CJobBatch *m_pbatchPrev;
};
static_assert(sizeof(CJobBatch) == 40, "jobs follow a 40-byte header");

// A batch with room for up to N jobs, for stack frames and records that embed one.
template <int N> struct CJobBatchFixed
{
    CJobBatchFixed() { m_batch.Init(); }
    CJobBatch m_batch;
    SJob m_ajob[N];
};
static_assert(sizeof(CJobBatchFixed<1>) == CJobBatch::CbFor(1), "jobs must follow the header");

// Doubly linked list over the batches' links. Not locked itself: its owner's lock guards it.
struct CJobBatchList
{
    bool FEmpty() const { return !m_pbatchHead; }
    void PushBack(CJobBatch *pbatch);
    void PushFront(CJobBatch *pbatch);
    void Unlink(CJobBatch *pbatch);
    // Moves every batch of *plist to the front or the back of this list; *plist ends empty.
    void Splice(CJobBatchList *plist, bool fFront);
    // Unlinks every batch.
    void Clear();

    CJobBatch *m_pbatchHead = nullptr;
    CJobBatch *m_pbatchTail = nullptr;
};

// One queue per class. m_mutex guards the list, m_cWaiting and the hand-out state of the batches
// in it; workers of the class sleep on m_cv.
struct SJobQueue
{
    std::mutex m_mutex;
    std::condition_variable m_cv;
    CJobBatchList m_list;
    std::atomic<int32_t> m_cBatch{0}; // batches in m_list; read without the lock as a hint
    int32_t m_cWaiting = 0;           // workers asleep on m_cv
};

class CJobManager;

struct SJobWorker
{
    ksd::Platform::Thread m_thread;
    int32_t m_iWorker; // index within its class
    int32_t m_class;
    CJobManager *m_pjobmgr;
};

// Worker counts for a machine; cJobThreadsOverride is the "-job-threads" value, -1 when absent.
struct SJobWorkerCounts
{
    int32_t cWorkersPerClass;
    int32_t cCores;            // fan-out for parallel loops; never changed by the override
    uint64_t maskMainAffinity; // processors the main thread is limited to; 0 = unchanged
    bool fOverridden;
};
SJobWorkerCounts JobWorkerCountsFor(int cHardwareThreads, int32_t cJobThreadsOverride);

// Any thread may submit, wait and allocate job memory. Each queue's lock guards that queue; the
// worker records are written once by the thread that starts the workers.
class CJobManager
{
public:
    static constexpr int s_cClass = 2;
    static constexpr int s_cWorkerMax = 32;
    static constexpr int32_t s_cWorkersPerClassMax = 16;
    static constexpr uint32_t s_cbArena = 0x200000;
    static constexpr uint32_t s_cbArenaAlign = 128;

    // Workers per class and the fan-out callers use; set by StartWorkers.
    static int32_t s_cWorkersPerClass;
    static int32_t s_cCores;

    CJobManager();
    // Only a manager whose workers were never started may be destroyed.
    ~CJobManager();
    CJobManager(const CJobManager &) = delete;
    CJobManager &operator=(const CJobManager &) = delete;

    // Once, from the engine start-up; false (and nothing done) on a second call.
    bool StartWorkers(int32_t cJobThreadsOverride);

    // False when the batch cannot be queued (a class other than 0 or 1, or not a fresh batch:
    // queueing one twice would corrupt the queue); it is then left untouched.
    bool SubmitBatch(CJobBatch *pbatch, bool fFront);
    // Queues every batch of the list (each in its own class queue) and leaves the list empty;
    // batches that cannot be queued stay in the list, untouched.
    void SubmitBatchList(CJobBatchList *plist, bool fFront);
    // Returns when the batch is done, running queued jobs meanwhile: with mode 1 only the
    // batch's own, otherwise any of its class.
    void WaitForBatch(CJobBatch *pbatch, int mode);
    bool FTryFinishBatch(CJobBatch *pbatch);
    // Takes one job for the caller to run (CJobBatch::RunJob); with pbatchOwn only from it.
    SJob *PPopJob(int cls, CJobBatch **ppbatch, CJobBatch *pbatchOwn);

    // Frame-lived memory: null for size 0, when exhausted, or outside the open frame window.
    void *PvAllocJobMemory(uint32_t cb, uint32_t cbAlign);
    void ResetJobArena();
    void CloseJobArena();

    static int WorkerEntry(void *pvWorker);
    [[noreturn]] void WorkerLoop(SJobWorker *pworker);

    SJobWorker *PWorker(int i) { return reinterpret_cast<SJobWorker *>(m_abWorker) + i; }
    int CWorker() const { return m_cWorker; }
    SJobQueue *PQueue(int cls) { return &m_aqueue[cls]; }

    // Queues batches whose pending counts are set; used by submission and by dependencies.
    void QueueBatchList(CJobBatchList *plist, bool fFront);
    // Wakes every thread waiting for a batch of the class; each re-checks its own batch.
    static void SignalBatchDone(int cls);

private:
    SJob *PJobHandOutLocked(SJobQueue *pqueue, CJobBatch *pbatch);
    void WakeWorkersLocked(SJobQueue *pqueue, int cJob);
    void AllocArena();

    // Worker records are built in place and never destroyed: workers live until the process ends.
    alignas(SJobWorker) unsigned char m_abWorker[s_cWorkerMax * sizeof(SJobWorker)];
    int32_t m_cWorker = 0;
    SJobQueue m_aqueue[s_cClass];
    int32_t m_cClass = s_cClass;
    uint8_t *m_pbArenaStart = nullptr;
    uint8_t *m_pbArenaEnd = nullptr;
    std::atomic<uintptr_t> m_pbArenaCur{0}; // bump cursor, advanced by compare-and-swap
};

// The process's job manager, created on first use and never destroyed (its workers never end).
CJobManager *PJobManager();

// The calling thread's worker index and class, -1 on threads that are not job workers.
int32_t IJobWorkerCur();
int32_t ClassJobWorkerCur();
