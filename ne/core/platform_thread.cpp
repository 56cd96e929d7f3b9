#include "ne/core/platform_thread.h"

#include "ne/core/platform_fatal.h"

#include <cerrno>
#include <cstring>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace ksd::Platform {

namespace {

constexpr const char *s_pszDefaultThreadName = "KsdPlatformThread";
// Linux keeps 15 characters of a thread's name (plus the terminator).
constexpr size_t s_cchSystemThreadName = 15;
// Windows commits the asked stack size but reserves at least the image default of 1 MiB; reserve
// as much here so that threads with small presets have the same room to grow.
constexpr uint64_t s_cbStackReserveMin = 1 << 20;
constexpr unsigned s_mxcsrFlushToZero = 0x8000;
constexpr int s_niceMin = -20;
constexpr int s_niceMax = 19;
constexpr int s_niceStep = 5; // one priority level

// Start hand-shake: the new thread reports its id, then waits for the creator's verdict, so
// that it never runs its entry with a priority or affinity that could not be applied.
constexpr int32_t s_gateCreated = 0;
constexpr int32_t s_gateReady = 1;
constexpr int32_t s_gateGo = 2;
constexpr int32_t s_gateAbort = 3;

void CopyName(char *pchDst, const char *pszSrc)
{
    size_t cch = pszSrc ? strnlen(pszSrc, s_cchThreadName - 1) : 0;
    if (cch)
        memcpy(pchDst, pszSrc, cch);
    memset(pchDst + cch, 0, s_cchThreadName - cch);
}

pthread_t PthreadFromHandle(const ThreadHandle *phandle)
{
    static_assert(sizeof(pthread_t) <= sizeof(uint64_t), "pthread_t must fit the handle field");
    return pthread_t(phandle->hThread);
}

int NiceOfProcess()
{
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, getpid());
    return errno == 0 ? nice : 0;
}

// 0 when applied, or when the system refuses to raise a priority (that needs privileges a game
// does not have on this platform; the thread then keeps its priority); -1 on any other failure.
int ApplyPriority(uint32_t threadId, int32_t priority)
{
    int nice;
    if (!FNiceFromPriority(priority, NiceOfProcess(), &nice))
        return -1;
    if (setpriority(PRIO_PROCESS, id_t(threadId), nice) == 0)
        return 0;
    const int err = errno;
    if (err != EPERM && err != EACCES)
        return -1;
    errno = 0;
    const int niceCur = getpriority(PRIO_PROCESS, id_t(threadId));
    return (errno == 0 && nice < niceCur) ? 0 : -1;
}

cpu_set_t CpuSetFromMask(uint64_t affinityMask)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int i = 0; i < 64; ++i)
        if (affinityMask & (uint64_t(1) << i))
            CPU_SET(i, &set);
    return set;
}

bool FApplyAffinity(pthread_t pthread, uint64_t affinityMask)
{
    const cpu_set_t set = CpuSetFromMask(affinityMask);
    return pthread_setaffinity_np(pthread, sizeof(set), &set) == 0;
}

void SetGate(ThreadHandle *phandle, int32_t gate)
{
    phandle->startGate.store(gate, std::memory_order_release);
    phandle->startGate.notify_all();
}

} // namespace

// Every created thread starts here.
void *ThreadProc(void *pvHandle)
{
    ThreadHandle *phandle = static_cast<ThreadHandle *>(pvHandle);
    phandle->threadId = CurrentThreadId();

    char szName[s_cchSystemThreadName + 1];
    memcpy(szName, phandle->name, s_cchSystemThreadName);
    szName[s_cchSystemThreadName] = 0;
    pthread_setname_np(pthread_self(), szName);

    SetGate(phandle, s_gateReady);
    phandle->startGate.wait(s_gateReady, std::memory_order_acquire);
    if (phandle->startGate.load(std::memory_order_acquire) != s_gateGo)
        return nullptr;

#if defined(__x86_64__) || defined(__i386__)
    // Every engine thread runs with denormals flushed to zero, like the main thread.
    _mm_setcsr(_mm_getcsr() | s_mxcsrFlushToZero);
#endif
    phandle->entry(phandle->arg);
    return nullptr;
}

bool FNiceFromPriority(int32_t priority, int niceBase, int *pnice)
{
    int nice;
    switch (priority) {
    case -15: // idle
        nice = s_niceMax;
        break;
    case 15: // time-critical
        nice = s_niceMin;
        break;
    case -2:
    case -1:
    case 0:
    case 1:
    case 2:
        nice = niceBase - priority * s_niceStep;
        break;
    default:
        return false;
    }
    *pnice = nice < s_niceMin ? s_niceMin : (nice > s_niceMax ? s_niceMax : nice);
    return true;
}

int ThreadCreate(ThreadHandle *phandle, const ThreadParams *pparams, ThreadEntry entry, void *arg)
{
    if (!phandle || !entry)
        return -1;

    const bool fNamed = pparams && pparams->name[0];
    CopyName(phandle->name, fNamed ? pparams->name : s_pszDefaultThreadName);
    const uint64_t cbStack = pparams ? pparams->stackSize : 0;

    phandle->entry = entry;
    phandle->arg = arg;
    phandle->threadId = 0;
    phandle->startGate.store(s_gateCreated, std::memory_order_relaxed);

    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return -1;
    if (cbStack) {
        const uint64_t cbPage = uint64_t(sysconf(_SC_PAGESIZE));
        uint64_t cb = cbStack < s_cbStackReserveMin ? s_cbStackReserveMin : cbStack;
        cb = (cb + cbPage - 1) / cbPage * cbPage;
        if (pthread_attr_setstacksize(&attr, size_t(cb)) != 0) {
            pthread_attr_destroy(&attr);
            return -1;
        }
    }
    pthread_t pthread;
    const int err = pthread_create(&pthread, &attr, ThreadProc, phandle);
    pthread_attr_destroy(&attr);
    if (err != 0) {
        ClearThreadHandle(phandle);
        return -1;
    }
    phandle->hThread = uint64_t(pthread);
    phandle->startGate.wait(s_gateCreated, std::memory_order_acquire);

    bool fOk = true;
    if (pparams) {
        int32_t priority = pparams->priority;
        if (priority >= -14 && priority <= -3)
            priority = -2;
        else if (priority >= 3 && priority <= 14)
            priority = 2;
        if (priority != 0 && ApplyPriority(phandle->threadId, priority) != 0)
            fOk = false;
        if (fOk && pparams->affinityMask && !FApplyAffinity(pthread, pparams->affinityMask))
            fOk = false;
    }
    if (!fOk) {
        // The thread has run nothing; let it end and release it.
        SetGate(phandle, s_gateAbort);
        pthread_join(pthread, nullptr);
        ClearThreadHandle(phandle);
        return -1;
    }
    SetGate(phandle, s_gateGo);
    return 0;
}

void ClearThreadHandle(ThreadHandle *phandle)
{
    phandle->hThread = 0;
    phandle->threadId = 0;
}

void WaitThreadHandle(ThreadHandle *phandle)
{
    if (!phandle || !phandle->hThread)
        PlatformFatal("WaitThreadHandle: no thread");
    if (pthread_join(PthreadFromHandle(phandle), nullptr) != 0)
        PlatformFatal("WaitThreadHandle: pthread_join failed");
    phandle->hThread = 0;
}

void SetThreadAffinityById(uint32_t threadId, uint64_t affinityMask)
{
    const cpu_set_t set = CpuSetFromMask(affinityMask);
    // Only a missing thread is fatal; a mask the system rejects is ignored.
    if (sched_setaffinity(pid_t(threadId), sizeof(set), &set) != 0 && errno == ESRCH)
        PlatformFatal("SetThreadAffinityById: no such thread");
}

void SetThreadPriorityById(uint32_t threadId, int32_t priority)
{
    errno = 0;
    if (getpriority(PRIO_PROCESS, id_t(threadId)) == -1 && errno != 0)
        PlatformFatal("SetThreadPriorityById: no such thread");
    if (ApplyPriority(threadId, priority) != 0)
        PlatformFatal("SetThreadPriorityById: priority not applied");
}

uint32_t CurrentThreadId()
{
    return uint32_t(gettid());
}

Thread::Thread() : userEntry(nullptr), userArg(nullptr), state(0)
{
    memset(static_cast<void *>(&params), 0, sizeof(params));
    handle.entry = nullptr;
    handle.arg = nullptr;
    memset(handle.name, 0, sizeof(handle.name));
    handle.startGate.store(s_gateCreated, std::memory_order_relaxed);
    ClearThreadHandle(&handle);
}

namespace {

uint8_t CheckedState(const Thread *pthread)
{
    const uint8_t s = pthread->state.load(std::memory_order_acquire);
    if (s >= 4 || ((s & Thread::s_bStateReturned) && !(s & Thread::s_bStateStarted)))
        PlatformFatal("thread object in an invalid state");
    return s;
}

} // namespace

Thread::~Thread()
{
    const uint8_t s = CheckedState(this);
    if (!(s & s_bStateStarted))
        return;
    if (!(s & s_bStateReturned))
        PlatformFatal("thread object destroyed while its thread runs");
    WaitThreadHandle(&handle);
    ClearThreadHandle(&handle);
}

void Thread::SetParams(const ThreadParams *pparams)
{
    if (CheckedState(this) & s_bStateStarted)
        PlatformFatal("SetParams on a started thread");
    if (!pparams)
        PlatformFatal("SetParams: null parameters");
    memcpy(static_cast<void *>(&params), pparams, sizeof(params));
    params.name[s_cchThreadName - 1] = 0;
}

void Thread::Configure(uint64_t stackSize, uint64_t affinityMask, int32_t priority, uint32_t,
                       const char *pszName)
{
    ThreadParams paramsNew;
    paramsNew.stackSize = stackSize;
    paramsNew.affinityMask = affinityMask;
    paramsNew.priority = priority;
    paramsNew.reserved = 0;
    CopyName(paramsNew.name, pszName);
    SetParams(&paramsNew);
}

void Thread::Start(ThreadEntry entry, void *arg)
{
    const uint8_t s = CheckedState(this);
    if (s & s_bStateStarted)
        PlatformFatal("Start on a started thread");
    if (!entry)
        PlatformFatal("Start: null entry");
    userEntry = entry;
    userArg = arg;
    state.store(uint8_t((s & ~(s_bStateStarted | s_bStateReturned)) | s_bStateStarted),
                std::memory_order_release);
    if (ThreadCreate(&handle, &params, Run, this) != 0)
        PlatformFatal("Start: the thread could not be created");
}

int Thread::Run(void *pvThread)
{
    Thread *pthread = static_cast<Thread *>(pvThread);
    const int result = pthread->userEntry(pthread->userArg);
    pthread->state.fetch_or(s_bStateReturned, std::memory_order_release);
    return result;
}

void Thread::Join()
{
    if (!(CheckedState(this) & s_bStateStarted))
        PlatformFatal("Join on a thread that was not started");
    WaitThreadHandle(&handle);
    ClearThreadHandle(&handle);
    state.fetch_and(uint8_t(~(s_bStateStarted | s_bStateReturned)), std::memory_order_acq_rel);
}

uint32_t Thread::Id(const ThreadHandle *phandle)
{
    if (!phandle)
        PlatformFatal("Thread::Id: null handle");
    return phandle->threadId;
}

} // namespace ksd::Platform
