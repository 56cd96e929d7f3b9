#include "ne/core/platform_thread.h"
#include "ne/core/staticlock.h"
#include "ne/file/faarchive.h"
#include "ne/file/faop.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <mutex>

namespace {

// Microsecond costs and byte rates of a kind of device; negative: the class
// cannot do it.
struct CFaDeviceClass
{
    int32_t iClass;
    int32_t usMakeDir;
    int32_t usOpen;
    int32_t usListDir;
    int32_t usLatency;
    int32_t usStat;
    int32_t cbReadPerSecond;
    int32_t cbWritePerSecond;
};

constexpr int kcFaDeviceClass = 3;
constexpr CFaDeviceClass kaFaDeviceClass[kcFaDeviceClass] = {
    {0, 200000, 200, 200000, 9000, 200, 52428800, 20971520},
    {1, -1, 200, 200000, 200000, 200, 26214400, -1},
    {2, 200000, 200, 200000, 9000, 200, 52428800, 20971520},
};

constexpr int64_t kusRelaxedHorizon = 3000000;
constexpr int64_t kusCriticalHorizon = 9000;
constexpr uint64_t kcbWorkerStack = 64 * 1024;
constexpr int32_t kpriorityWorker = 1;
constexpr const char *kpszWorkerName = "FaWorkerIo1";

// Queue 0 and the thread that serves it.
struct CFaQueue
{
    CFaOp *popHead = nullptr;
    CFaOp *popTail = nullptr;
    CFaIoUnit *punitCur = nullptr;
    std::mutex mtxWake;
    std::condition_variable cvWake;
    std::mutex mtxComplete;
    std::condition_variable cvComplete;
    int32_t iQueue = -1;
    int32_t iWorker = -1;
    int32_t serialLastFile = -1;
    int64_t usRelaxed = -1;
    int64_t usCritical = -1;
    bool fStop = false; // read by the worker under the wake lock
    bool fStarted = false;
    ksd::Platform::Thread thread;
};

CFaQueue *s_pqueue = nullptr; // created by the first start, gone with the manager
int32_t s_serialNext = 0;
thread_local int32_t t_iFaWorker = -1;

CFaQueue *PQueue()
{
    return s_pqueue;
}

const CFaDeviceClass &DeviceClass(int iClass)
{
    return kaFaDeviceClass[(iClass >= 0 && iClass < kcFaDeviceClass) ? iClass : 2];
}

void UnlinkUnit(CFaIoUnit *punit)
{
    CFaOp *pop = punit->pop;
    (punit->punitPrev ? punit->punitPrev->punitNext : pop->m_punitHead) = punit->punitNext;
    (punit->punitNext ? punit->punitNext->punitPrev : pop->m_punitTail) = punit->punitPrev;
    punit->punitNext = punit->punitPrev = nullptr;
}

void UnlinkOpFromQueue(CFaQueue *pq, CFaOp *pop)
{
    (pop->m_popPrevInQueue ? pop->m_popPrevInQueue->m_popNextInQueue : pq->popHead) = pop->m_popNextInQueue;
    (pop->m_popNextInQueue ? pop->m_popNextInQueue->m_popPrevInQueue : pq->popTail) = pop->m_popPrevInQueue;
    pop->m_popNextInQueue = pop->m_popPrevInQueue = nullptr;
}

// Appends the unit to its request and the request to the queue when it is
// the first.
void LinkUnit(CFaIoUnit *punit)
{
    CFaQueue *pq = PQueue();
    CFaOp *pop = punit->pop;
    punit->state.store(kstateUnitQueued);
    punit->punitNext = nullptr;
    punit->punitPrev = pop->m_punitTail;
    (pop->m_punitTail ? pop->m_punitTail->punitNext : pop->m_punitHead) = punit;
    pop->m_punitTail = punit;
    if (pop->m_punitHead == punit) {
        pop->m_popNextInQueue = nullptr;
        pop->m_popPrevInQueue = pq->popTail;
        (pq->popTail ? pq->popTail->m_popNextInQueue : pq->popHead) = pop;
        pq->popTail = pop;
    }
}

// The unit leaves its request, the request the queue when it has no more.
void RetireUnit(CFaIoUnit *punit)
{
    CFaOp *pop = punit->pop;
    UnlinkUnit(punit);
    if (!pop->m_punitHead && PQueue())
        UnlinkOpFromQueue(PQueue(), pop);
}

// Reports a unit's result, then marks it done and wakes its waiters: a caller
// that waited returns after the request's callback has run. The caller holds
// a reference on the request.
void ReportUnit(CFaIoUnit *punit, int32_t result)
{
    CFaOp *pop = punit->pop;
    if (pop->m_kind == FAOPK_Read || pop->m_kind == FAOPK_Write)
        FaTransferUnitDone(punit, result);
    else
        FaCompleteOp(pop, result);
    punit->state.store(kstateUnitDone);
    if (punit->fWaited) {
        CFaQueue *pq = PQueue();
        std::lock_guard<std::mutex> lock(pq->mtxComplete);
        pq->cvComplete.notify_all();
    }
}

struct SChoice
{
    int64_t slack;
    int32_t priority;
    int urgency;
    bool fContinue;
    bool fPreferred;
};

SChoice ChoiceOf(const CFaQueue *pq, const CFaOp *pop, int64_t usRelaxedEdge, int64_t usCriticalEdge)
{
    SChoice choice = {};
    const int64_t usLatency = DeviceClass(pop->m_iClass).usLatency;
    if (const CFaFile *pfile = pop->m_pfile) {
        // The file's chain: every pending request must finish in turn.
        int64_t usSum = 0;
        int64_t slack = INT64_MAX;
        int32_t priority = 0;
        for (const CFaOp *popChain = pfile->m_popHead; popChain; popChain = popChain->m_popNextInFile) {
            usSum += popChain->m_usEstimate > 0 ? popChain->m_usEstimate : 0;
            slack = std::min(slack, popChain->m_usDeadline - usSum);
            priority = std::max(priority, popChain->m_priority);
        }
        choice.slack = slack - usLatency;
        if (pfile->m_serial == pq->serialLastFile) {
            choice.slack -= usLatency;
            choice.fContinue = true;
        }
        choice.priority = priority;
    } else {
        choice.slack = pop->m_usDeadline - usLatency - std::max<int64_t>(pop->m_usEstimate, 0);
        choice.priority = pop->m_priority;
    }
    choice.urgency = choice.slack >= usRelaxedEdge ? 0 : (choice.slack < usCriticalEdge ? 2 : 1);
    choice.fPreferred = pop->m_fPreferred != 0;
    return choice;
}

bool FReplaces(const SChoice &best, const SChoice &r)
{
    if (best.urgency > r.urgency)
        return false;
    if (r.priority != best.priority)
        return r.priority > best.priority;
    if (r.fContinue != best.fContinue)
        return r.fContinue;
    if (r.fPreferred != best.fPreferred)
        return r.fPreferred;
    return r.slack < best.slack;
}

CFaIoUnit *PickUnit(CFaQueue *pq)
{
    if (pq->punitCur || !pq->popHead)
        return nullptr;
    const int64_t usNow = FaNowUs();
    const int64_t usRelaxedEdge = usNow + pq->usRelaxed;
    const int64_t usCriticalEdge = usNow + pq->usCritical;
    CFaOp *popBest = nullptr;
    SChoice best = {};
    for (CFaOp *pop = pq->popHead; pop; pop = pop->m_popNextInQueue) {
        // Requests on one file are served in the order they were made.
        if (pop->m_pfile && pop->m_pfile->m_popHead != pop)
            continue;
        if (!pop->m_punitHead->fNeedsWorker)
            return pop->m_punitHead;
        const SChoice choice = ChoiceOf(pq, pop, usRelaxedEdge, usCriticalEdge);
        if (!popBest || FReplaces(best, choice)) {
            popBest = pop;
            best = choice;
        }
    }
    return popBest ? popBest->m_punitHead : nullptr;
}

// What executing the unit gives; the global lock may be left meanwhile.
int32_t ResultOfUnit(CFaIoUnit *punit)
{
    const CFaOp *pop = punit->pop;
    if (pop->m_parchive && pop->m_parchive->m_state != kstateArchiveMounted)
        return FASTK_ArchiveNotMounted;
    switch (punit->iok) {
    case FAIOK_Open:
        return FaExecuteOpen(punit);
    case FAIOK_Read:
    case FAIOK_Write:
        return FaExecuteTransfer(punit);
    case FAIOK_Stat:
        return FaExecuteStat(punit);
    case FAIOK_Exists:
        return FaExecuteExists(punit);
    case FAIOK_MakeDir:
        return FaExecuteMakeDir(punit);
    case FAIOK_ListDir:
        return FaExecuteListDir(punit);
    default:
        return FASTK_Unsupported;
    }
}

void ExecuteUnit(CFaIoUnit *punit)
{
    CFaQueue *pq = PQueue();
    CFaOp *pop = punit->pop;
    punit->state.store(kstateUnitExecuting);
    pq->punitCur = punit;
    if (punit->fNeedsWorker)
        pq->serialLastFile = pop->m_pfile ? pop->m_pfile->m_serial : -1;
    pop->m_cRefInternal.fetch_add(1);
    const int32_t result = ResultOfUnit(punit);
    pq->punitCur = nullptr;
    RetireUnit(punit);
    ReportUnit(punit, result);
    ReleaseObjectRef(pop);
}

// Before the manager starts there is no worker: the caller does the work,
// a long transfer's pieces one after the other.
void ExecuteOnCaller(CFaIoUnit *punit)
{
    CFaOp *pop = punit->pop;
    pop->m_cRefInternal.fetch_add(1);
    while (punit) {
        punit->state.store(kstateUnitExecuting);
        const int32_t result = ResultOfUnit(punit);
        ReportUnit(punit, result);
        CFaIoUnit *punitNext = pop->m_iunitNext >= 0 ? &pop->m_aunit[pop->m_iunitNext] : nullptr;
        punit = punitNext && punitNext->state.load() == kstateUnitQueued ? punitNext : nullptr;
    }
    ReleaseObjectRef(pop);
}

// Wakes the worker; the global lock is left while the wake lock is held, so a
// wake after the worker's last pick cannot be lost.
void WakeWorker(CFaQueue *pq)
{
    std::unique_lock<std::mutex> lock(pq->mtxWake);
    FaLeaveLock();
    pq->cvWake.notify_one();
    lock.unlock();
    FaEnterLock();
}

// Sleeps on the completion signal with the global lock left until fDone
// holds; the lock is held again on return.
template <class F> void SleepOnCompletion(CFaQueue *pq, F fDone)
{
    while (!fDone()) {
        std::unique_lock<std::mutex> lock(pq->mtxComplete);
        FaLeaveLock();
        pq->cvComplete.wait(lock, fDone);
        lock.unlock();
        FaEnterLock();
    }
}

int WorkerMain(void *pv)
{
    auto *pq = static_cast<CFaQueue *>(pv);
    t_iFaWorker = pq->iWorker;
    for (;;) {
        FaEnterLock();
        while (CFaIoUnit *punit = PickUnit(pq))
            ExecuteUnit(punit);
        std::unique_lock<std::mutex> lock(pq->mtxWake);
        FaLeaveLock();
        if (pq->fStop)
            break;
        pq->cvWake.wait(lock);
        if (pq->fStop)
            break;
    }
    return 0;
}

} // namespace

int64_t FaReadTime(int iClass, uint64_t cb)
{
    const int32_t rate = DeviceClass(iClass).cbReadPerSecond;
    return rate < 0 ? -1 : int64_t(double(cb) / double(rate) * 1e6);
}

int64_t FaWriteTime(int iClass, uint64_t cb)
{
    const int32_t rate = DeviceClass(iClass).cbWritePerSecond;
    return rate < 0 ? -1 : int64_t(double(cb) / double(rate) * 1e6);
}

int64_t FaOpenTime(int iClass)
{
    return DeviceClass(iClass).usOpen;
}

int64_t FaStatTime(int iClass)
{
    return DeviceClass(iClass).usStat;
}

int64_t FaMakeDirTime(int iClass)
{
    return DeviceClass(iClass).usMakeDir;
}

int64_t FaListDirTime(int iClass)
{
    return DeviceClass(iClass).usListDir;
}

int64_t FaLatency(int iClass)
{
    return DeviceClass(iClass).usLatency;
}

int32_t FaTakeSerial()
{
    const int32_t serial = s_serialNext;
    s_serialNext = serial == INT32_MAX ? 0 : serial + 1;
    return serial;
}

void FaPrepareUnit(CFaIoUnit *punit, CFaOp *pop, int8_t iok, bool fNeedsWorker)
{
    punit->pop = pop;
    punit->serial.store(FaTakeSerial());
    punit->iok = iok;
    punit->fNeedsWorker = fNeedsWorker ? 1 : 0;
    punit->state.store(kstateUnitPrepared);
    punit->fWaited = 0;
}

void FaQueueUnit(CFaIoUnit *punit)
{
    CFaQueue *pq = PQueue();
    if (!pq) {
        ExecuteOnCaller(punit);
        return;
    }
    LinkUnit(punit);
    // The worker itself (in a callback) sees the unit on its next pass.
    if (t_iFaWorker == pq->iWorker)
        return;
    while (CFaIoUnit *punitNext = PickUnit(pq)) {
        if (punitNext->fNeedsWorker) {
            WakeWorker(pq);
            return;
        }
        ExecuteUnit(punitNext);
    }
}

void FaQueueNextUnit(CFaIoUnit *punit)
{
    if (PQueue())
        LinkUnit(punit);
    else
        punit->state.store(kstateUnitQueued); // the caller runs it next
}

void FaCancelUnit(CFaIoUnit *punit)
{
    if (punit->state.load() != kstateUnitQueued)
        return;
    punit->pop->m_cRefInternal.fetch_add(1);
    RetireUnit(punit);
    CFaOp *pop = punit->pop;
    ReportUnit(punit, FASTK_Cancelled);
    ReleaseObjectRef(pop);
}

void FaWaitUnit(CFaIoUnit *punit)
{
    CFaQueue *pq = PQueue();
    const uint8_t state = punit->state.load();
    if (!pq || (state != kstateUnitQueued && state != kstateUnitExecuting))
        return;
    CFaOp *pop = punit->pop;
    pop->m_cRefInternal.fetch_add(1);
    const int32_t serial = punit->serial.load();
    auto fDone = [&] { return punit->serial.load() != serial || punit->state.load() == kstateUnitDone; };
    if (t_iFaWorker == pq->iWorker) {
        // The worker would wait for itself: it executes what comes before the
        // unit instead, in the order it would have.
        while (!fDone()) {
            CFaIoUnit *punitNext = PickUnit(pq);
            if (!punitNext)
                break;
            ExecuteUnit(punitNext);
        }
    } else {
        punit->fWaited = 1;
        SleepOnCompletion(pq, fDone);
    }
    ReleaseObjectRef(pop);
}

void FaWaitFinished(CFaOp *pop)
{
    CFaQueue *pq = PQueue();
    if (pop->m_fFinished.load() || !pq)
        return;
    if (t_iFaWorker == pq->iWorker)
        return; // only the worker itself can be running the callback then
    pop->m_fWaitedFinish = 1;
    SleepOnCompletion(pq, [pop] { return pop->m_fFinished.load() != 0; });
}

void FaWakeFinished(CFaOp *pop)
{
    CFaQueue *pq = PQueue();
    pop->m_fFinished.store(1);
    if (pop->m_fWaitedFinish && pq) {
        std::lock_guard<std::mutex> lock(pq->mtxComplete);
        pq->cvComplete.notify_all();
    }
}

void FaStartQueue()
{
    if (s_pqueue)
        return;
    s_pqueue = new CFaQueue;
    CFaQueue *pq = s_pqueue;
    pq->iQueue = 0;
    pq->iWorker = 0;
    pq->usRelaxed = kusRelaxedHorizon;
    pq->usCritical = kusCriticalHorizon;
    pq->thread.Configure(kcbWorkerStack, 0, kpriorityWorker, 0, kpszWorkerName);
    pq->thread.Start(WorkerMain, pq);
    pq->fStarted = true;
}

void FaStopQueue()
{
    CFaQueue *pq = s_pqueue;
    if (!pq)
        return;
    {
        std::lock_guard<std::mutex> lock(pq->mtxWake);
        pq->fStop = true;
        pq->cvWake.notify_one();
    }
    if (pq->fStarted)
        pq->thread.Join();
    s_pqueue = nullptr;
    delete pq;
}
