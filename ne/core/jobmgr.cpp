#include "ne/core/jobmgr.h"

#include "ne/core/heap.h"
#include "ne/core/platform_fatal.h"

namespace {

// The completion "event" of each class: a generation count bumped whenever the last job of a
// batch of that class finishes. Every waiter of the class wakes and re-checks its own batch, so
// no completion can leave a waiter whose batch is done asleep. Process-wide, as there is one job
// manager; a second manager (tests) only adds harmless wake-ups.
std::atomic<uint32_t> s_agenBatchDone[CJobManager::s_cClass];

bool FValidClass(int32_t cls)
{
    return cls >= 0 && cls < CJobManager::s_cClass;
}

} // namespace

void CJobManager::SignalBatchDone(int cls)
{
    s_agenBatchDone[cls].fetch_add(1);
    s_agenBatchDone[cls].notify_all();
}

void CJobBatch::Init()
{
    m_state.store(s_stateNew, std::memory_order_relaxed);
    m_cJob = 0;
    m_iJobNext = 0;
    m_class = s_classNormal;
    m_cPending.store(-1, std::memory_order_relaxed);
    m_pbatchNext = nullptr;
    m_pbatchPrev = nullptr;
}

void CJobBatch::FinishUnrun()
{
    m_state.store(s_stateDone, std::memory_order_relaxed);
    m_cPending.store(0, std::memory_order_release);
}

void CJobBatch::AppendJob(PFNJOB pfn, void *pvArg)
{
    SJob *pjob = PJob(m_cJob++);
    pjob->m_state = SJob::s_stateWaiting;
    pjob->m_pfn = pfn;
    pjob->m_pvArg = pvArg;
}

void CJobBatch::RunJob(SJob *pjob, CJobBatch *pbatch)
{
    pjob->m_pfn(pjob->m_pvArg);
    pjob->m_state = SJob::s_stateFinished;
    // The batch may be freed by its owner as soon as the count reaches 0: read the class first.
    const int32_t cls = pbatch->m_class;
    if (pbatch->m_cPending.fetch_sub(1, std::memory_order_acq_rel) == 1)
        CJobManager::SignalBatchDone(cls);
}

void CJobBatchList::PushBack(CJobBatch *pbatch)
{
    pbatch->m_pbatchNext = nullptr;
    pbatch->m_pbatchPrev = m_pbatchTail;
    if (m_pbatchTail)
        m_pbatchTail->m_pbatchNext = pbatch;
    else
        m_pbatchHead = pbatch;
    m_pbatchTail = pbatch;
}

void CJobBatchList::PushFront(CJobBatch *pbatch)
{
    pbatch->m_pbatchPrev = nullptr;
    pbatch->m_pbatchNext = m_pbatchHead;
    if (m_pbatchHead)
        m_pbatchHead->m_pbatchPrev = pbatch;
    else
        m_pbatchTail = pbatch;
    m_pbatchHead = pbatch;
}

void CJobBatchList::Unlink(CJobBatch *pbatch)
{
    if (pbatch->m_pbatchPrev)
        pbatch->m_pbatchPrev->m_pbatchNext = pbatch->m_pbatchNext;
    else
        m_pbatchHead = pbatch->m_pbatchNext;
    if (pbatch->m_pbatchNext)
        pbatch->m_pbatchNext->m_pbatchPrev = pbatch->m_pbatchPrev;
    else
        m_pbatchTail = pbatch->m_pbatchPrev;
    pbatch->m_pbatchNext = nullptr;
    pbatch->m_pbatchPrev = nullptr;
}

void CJobBatchList::Splice(CJobBatchList *plist, bool fFront)
{
    if (plist->FEmpty())
        return;
    if (FEmpty()) {
        *this = *plist;
    } else if (fFront) {
        plist->m_pbatchTail->m_pbatchNext = m_pbatchHead;
        m_pbatchHead->m_pbatchPrev = plist->m_pbatchTail;
        m_pbatchHead = plist->m_pbatchHead;
    } else {
        m_pbatchTail->m_pbatchNext = plist->m_pbatchHead;
        plist->m_pbatchHead->m_pbatchPrev = m_pbatchTail;
        m_pbatchTail = plist->m_pbatchTail;
    }
    plist->m_pbatchHead = nullptr;
    plist->m_pbatchTail = nullptr;
}

void CJobBatchList::Clear()
{
    while (m_pbatchHead)
        Unlink(m_pbatchHead);
}

CJobManager::CJobManager()
{
    // Closed until the first reset.
    m_pbArenaCur.store(0, std::memory_order_relaxed);
}

CJobManager::~CJobManager()
{
    if (m_cWorker)
        ksd::Platform::PlatformFatal("job manager destroyed while its workers run");
    MemFree(m_pbArenaStart);
}

CJobManager *PJobManager()
{
    // Never destroyed: the workers wait on its queues until the process ends.
    static CJobManager *s_pjobmgr = new CJobManager();
    return s_pjobmgr;
}

SJob *CJobManager::PJobHandOutLocked(SJobQueue *pqueue, CJobBatch *pbatch)
{
    const int32_t iJob = pbatch->m_iJobNext;
    if (iJob + 1 < pbatch->m_cJob) {
        pbatch->m_iJobNext = iJob + 1;
    } else {
        // The last job leaves with the batch: one queue insertion per batch.
        pbatch->m_state.store(CJobBatch::s_stateHandedOut, std::memory_order_relaxed);
        pqueue->m_list.Unlink(pbatch);
        pqueue->m_cBatch.fetch_sub(1, std::memory_order_relaxed);
    }
    SJob *pjob = pbatch->PJob(iJob);
    pjob->m_state = SJob::s_stateRunning;
    return pjob;
}

void CJobManager::WakeWorkersLocked(SJobQueue *pqueue, int cJob)
{
    if (!pqueue->m_cWaiting)
        return;
    if (cJob >= s_cWorkersPerClass) {
        pqueue->m_cv.notify_all();
        return;
    }
    for (int i = 0; i < cJob; ++i)
        pqueue->m_cv.notify_one();
}

bool CJobManager::SubmitBatch(CJobBatch *pbatch, bool fFront)
{
    const int32_t state = pbatch->m_state.load(std::memory_order_relaxed);
    if (!FValidClass(pbatch->m_class) || state != CJobBatch::s_stateNew)
        return false;
    pbatch->m_cPending.store(pbatch->m_cJob, std::memory_order_relaxed);
    CJobBatchList list;
    list.PushBack(pbatch);
    QueueBatchList(&list, fFront);
    return true;
}

void CJobManager::SubmitBatchList(CJobBatchList *plist, bool fFront)
{
    CJobBatchList listQueue;
    for (CJobBatch *pbatch = plist->m_pbatchHead, *pbatchNext; pbatch; pbatch = pbatchNext) {
        pbatchNext = pbatch->m_pbatchNext;
        if (!FValidClass(pbatch->m_class))
            continue;
        plist->Unlink(pbatch);
        if (pbatch->m_cPending.load(std::memory_order_relaxed) == -1)
            pbatch->m_cPending.store(pbatch->m_cJob, std::memory_order_relaxed);
        listQueue.PushBack(pbatch);
    }
    QueueBatchList(&listQueue, fFront);
}

void CJobManager::QueueBatchList(CJobBatchList *plist, bool fFront)
{
    // Each batch goes to its own class queue, in list order.
    CJobBatchList alist[s_cClass];
    int acJob[s_cClass] = {};
    int acBatch[s_cClass] = {};
    while (CJobBatch *pbatch = plist->m_pbatchHead) {
        plist->Unlink(pbatch);
        if (pbatch->m_cJob <= 0) {
            // Nothing to hand out: done at once, never queued.
            pbatch->FinishUnrun();
            continue;
        }
        alist[pbatch->m_class].PushBack(pbatch);
        acJob[pbatch->m_class] += pbatch->m_cJob;
        ++acBatch[pbatch->m_class];
    }
    for (int cls = 0; cls < s_cClass; ++cls) {
        if (alist[cls].FEmpty())
            continue;
        SJobQueue *pqueue = &m_aqueue[cls];
        std::lock_guard<std::mutex> lock(pqueue->m_mutex);
        // Queued and linked in one step under the queue lock: state 2 means "in the queue".
        for (CJobBatch *pbatch = alist[cls].m_pbatchHead; pbatch; pbatch = pbatch->m_pbatchNext)
            pbatch->m_state.store(CJobBatch::s_stateQueued, std::memory_order_relaxed);
        pqueue->m_list.Splice(&alist[cls], fFront);
        pqueue->m_cBatch.fetch_add(acBatch[cls], std::memory_order_relaxed);
        WakeWorkersLocked(pqueue, acJob[cls]);
    }
}

void CJobManager::WaitForBatch(CJobBatch *pbatch, int mode)
{
    const int32_t state = pbatch->m_state.load(std::memory_order_acquire);
    if (state == CJobBatch::s_stateNew || state == CJobBatch::s_stateDone)
        return;
    const int32_t cls = pbatch->m_class;
    if (!FValidClass(cls))
        return;
    SJobQueue *pqueue = &m_aqueue[cls];
    for (;;) {
        // Read the generation before the count so that a completion in between is not missed.
        const uint32_t gen = s_agenBatchDone[cls].load();
        if (pbatch->m_cPending.load() == 0)
            break;
        SJob *pjob = nullptr;
        CJobBatch *pbatchJob = nullptr;
        if (pqueue->m_cBatch.load(std::memory_order_relaxed) != 0) {
            std::lock_guard<std::mutex> lock(pqueue->m_mutex);
            if (mode == 1) {
                if (pbatch->m_state.load(std::memory_order_relaxed) == CJobBatch::s_stateQueued)
                    pbatchJob = pbatch;
            } else {
                pbatchJob = pqueue->m_list.m_pbatchHead;
            }
            if (pbatchJob)
                pjob = PJobHandOutLocked(pqueue, pbatchJob);
        }
        if (pjob) {
            CJobBatch::RunJob(pjob, pbatchJob);
            continue;
        }
        s_agenBatchDone[cls].wait(gen);
    }
    std::lock_guard<std::mutex> lock(pqueue->m_mutex);
    pbatch->m_state.store(CJobBatch::s_stateDone, std::memory_order_release);
}

bool CJobManager::FTryFinishBatch(CJobBatch *pbatch)
{
    const int32_t state = pbatch->m_state.load(std::memory_order_acquire);
    if (state == CJobBatch::s_stateNew || state == CJobBatch::s_stateDone)
        return true;
    if (pbatch->m_cPending.load(std::memory_order_acquire) != 0)
        return false;
    if (FValidClass(pbatch->m_class)) {
        std::lock_guard<std::mutex> lock(m_aqueue[pbatch->m_class].m_mutex);
        pbatch->m_state.store(CJobBatch::s_stateDone, std::memory_order_release);
    }
    return true;
}

SJob *CJobManager::PPopJob(int cls, CJobBatch **ppbatch, CJobBatch *pbatchOwn)
{
    if (!FValidClass(cls))
        return nullptr;
    SJobQueue *pqueue = &m_aqueue[cls];
    if (pqueue->m_cBatch.load(std::memory_order_relaxed) == 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(pqueue->m_mutex);
    CJobBatch *pbatch = pqueue->m_list.m_pbatchHead;
    if (pbatchOwn)
        pbatch = (pbatchOwn->m_class == cls &&
                  pbatchOwn->m_state.load(std::memory_order_relaxed) == CJobBatch::s_stateQueued)
                     ? pbatchOwn
                     : nullptr;
    if (!pbatch)
        return nullptr;
    *ppbatch = pbatch;
    return PJobHandOutLocked(pqueue, pbatch);
}

void CJobManager::AllocArena()
{
    m_pbArenaStart = static_cast<uint8_t *>(PvAllocAligned(s_cbArena, s_cbArenaAlign));
    m_pbArenaEnd = m_pbArenaStart ? m_pbArenaStart + s_cbArena : nullptr;
    CloseJobArena();
}

void *CJobManager::PvAllocJobMemory(uint32_t cb, uint32_t cbAlign)
{
    if (cb == 0)
        return nullptr;
    if (cbAlign == 0)
        cbAlign = 1;
    const uintptr_t uEnd = reinterpret_cast<uintptr_t>(m_pbArenaEnd);
    uintptr_t uCur = m_pbArenaCur.load(std::memory_order_relaxed);
    uintptr_t uStart;
    do {
        uStart = (uCur + cbAlign - 1) / cbAlign * cbAlign;
        // Past the end the cursor stays past it, so every later request fails until the reset.
    } while (!m_pbArenaCur.compare_exchange_weak(uCur, uStart + cb, std::memory_order_relaxed));
    if (!m_pbArenaStart || uStart < uCur || uStart + cb > uEnd)
        return nullptr;
    return reinterpret_cast<void *>(uStart);
}

void CJobManager::ResetJobArena()
{
    m_pbArenaCur.store(reinterpret_cast<uintptr_t>(m_pbArenaStart), std::memory_order_relaxed);
}

void CJobManager::CloseJobArena()
{
    m_pbArenaCur.store(reinterpret_cast<uintptr_t>(m_pbArenaEnd), std::memory_order_relaxed);
}
