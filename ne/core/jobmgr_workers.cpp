#include "ne/core/allocstack.h"
#include "ne/core/jobmgr.h"
#include "ne/core/platform_thread.h"
#include "ne/core/servicelinks.h"
#include "ne/core/threadpresets.h"

#include <new>
#include <thread>

namespace {

constexpr char kszChannelJobs[] = "CJobManager";
constexpr int32_t s_cWorkersPerClassMin = 4;
constexpr int32_t s_cWorkersPerClassDefaultMax = 10;
constexpr int s_iPresetJobWorker = 1;
constexpr int s_iPresetJobWorkerLow = 2;
// Scratch stacks of the workers: one large first block kept for the thread's life.
constexpr int s_cbScratchFirstLow = 0x80000;
constexpr int s_cbScratchFirstNormal = 0x300000;
constexpr int s_cbScratchLater = 0x8000;

// Set once by the worker's own thread before it runs any job.
thread_local int32_t t_iJobWorker = -1;
thread_local int32_t t_classJobWorker = -1;

} // namespace

int32_t CJobManager::s_cWorkersPerClass = 0;
int32_t CJobManager::s_cCores = 1;

int32_t IJobWorkerCur()
{
    return t_iJobWorker;
}

int32_t ClassJobWorkerCur()
{
    return t_classJobWorker;
}

SJobWorkerCounts JobWorkerCountsFor(int cHardwareThreads, int32_t cJobThreadsOverride)
{
    const int32_t cHardware = cHardwareThreads > 0 ? cHardwareThreads : 1;
    SJobWorkerCounts counts;
    int32_t cWorkers = cHardware - 1;
    if (cWorkers > s_cWorkersPerClassDefaultMax)
        cWorkers = s_cWorkersPerClassDefaultMax;
    if (cWorkers < s_cWorkersPerClassMin)
        cWorkers = s_cWorkersPerClassMin;
    counts.cWorkersPerClass = cWorkers;
    counts.cCores = cHardware < cWorkers + 1 ? cHardware : cWorkers + 1;
    counts.maskMainAffinity = 0;
    counts.fOverridden = false;
    // An override that would leave no workers is ignored: the default count stays.
    if (cJobThreadsOverride > 0) {
        counts.cWorkersPerClass = cJobThreadsOverride < CJobManager::s_cWorkersPerClassMax
                                      ? cJobThreadsOverride
                                      : CJobManager::s_cWorkersPerClassMax;
        counts.fOverridden = true;
        if (cJobThreadsOverride < cHardware)
            counts.maskMainAffinity = (uint64_t(1) << counts.cWorkersPerClass) - 1;
    }
    return counts;
}

bool CJobManager::StartWorkers(int32_t cJobThreadsOverride)
{
    if (m_cWorker)
        return false;
    AllocArena();

    const int cHardware = int(std::thread::hardware_concurrency());
    const SJobWorkerCounts counts = JobWorkerCountsFor(cHardware, cJobThreadsOverride);
    // The default count is reported first, then the override that replaces it.
    CoreLog(kszChannelJobs, "Creating % d worker threads, run on % d cores",
            JobWorkerCountsFor(cHardware, -1).cWorkersPerClass, counts.cCores);
    s_cWorkersPerClass = counts.cWorkersPerClass;
    s_cCores = counts.cCores;
    if (counts.fOverridden)
        CoreLog(kszChannelJobs, "Overriding number of worker threads to %d", s_cWorkersPerClass);
    if (counts.maskMainAffinity)
        ksd::Platform::SetThreadAffinityById(ksd::Platform::CurrentThreadId(), counts.maskMainAffinity);

    for (int32_t cls = 0; cls < s_cClass; ++cls) {
        for (int32_t i = 0; i < s_cWorkersPerClass; ++i) {
            SJobWorker *pworker = new (PWorker(m_cWorker++)) SJobWorker();
            pworker->m_iWorker = i;
            pworker->m_class = cls;
            pworker->m_pjobmgr = this;
            ConfigurePlatformThread(&pworker->m_thread, cls == CJobBatch::s_classLow ? s_iPresetJobWorkerLow
                                                                                     : s_iPresetJobWorker);
            StartPlatformThread(&pworker->m_thread, WorkerEntry, pworker);
        }
    }
    return true;
}

int CJobManager::WorkerEntry(void *pvWorker)
{
    SJobWorker *pworker = static_cast<SJobWorker *>(pvWorker);
    t_iJobWorker = pworker->m_iWorker;
    t_classJobWorker = pworker->m_class;
    AllocStackRetainReserved(pworker->m_class == CJobBatch::s_classLow ? s_cbScratchFirstLow
                                                                       : s_cbScratchFirstNormal,
                             s_cbScratchLater);
    pworker->m_pjobmgr->WorkerLoop(pworker);
}

void CJobManager::WorkerLoop(SJobWorker *pworker)
{
    SJobQueue *pqueue = &m_aqueue[pworker->m_class];
    for (;;) {
        CJobBatch *pbatch;
        SJob *pjob;
        {
            std::unique_lock<std::mutex> lock(pqueue->m_mutex);
            while (!pqueue->m_list.m_pbatchHead) {
                ++pqueue->m_cWaiting;
                pqueue->m_cv.wait(lock);
                --pqueue->m_cWaiting;
            }
            pbatch = pqueue->m_list.m_pbatchHead;
            pjob = PJobHandOutLocked(pqueue, pbatch);
        }
        CJobBatch::RunJob(pjob, pbatch);
    }
}
