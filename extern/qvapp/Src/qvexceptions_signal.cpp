#include "extern/qvapp/Src/qvcrashcontext.h"
#include "extern/qvapp/Src/qvexceptions_impl.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

namespace qv {
namespace {

// An alternate stack below this size is replaced by one of kcbAltStack.
constexpr size_t kcbAltStackMin = 16384;
constexpr size_t kcbAltStack = 65536;

constexpr char kszNestedFault[] = "[Crash] A fault occurred while a crash was being reported.\n";
constexpr char kszReportTimedOut[] = "[Crash] The crash report did not finish in time.\n";

// Straight to the file descriptor: standard error goes into the log while it is open.
void WriteSignalSafe(const char *psz)
{
    for (size_t cb = std::strlen(psz); cb > 0;) {
        const ssize_t cbDone = write(STDERR_FILENO, psz, cb);
        if (cbDone < 0 && errno == EINTR)
            continue;
        if (cbDone <= 0)
            return;
        psz += cbDone;
        cb -= size_t(cbDone);
    }
}

// The service whose handlers are installed; null once the table no longer holds it.
QvExceptionsImpl *PActive()
{
    return static_cast<QvExceptionsImpl *>(GetExceptions());
}

// The alternate stack this thread made; released when the thread ends.
struct SAltStack
{
    void *pv = nullptr;
    size_t cb = 0;
    ~SAltStack()
    {
        if (!pv)
            return;
        stack_t ss = {};
        ss.ss_flags = SS_DISABLE;
        sigaltstack(&ss, nullptr);
        munmap(pv, cb);
    }
};

} // namespace

SignalSafeEvent::SignalSafeEvent() : m_fd(eventfd(0, EFD_CLOEXEC)) {}

SignalSafeEvent::~SignalSafeEvent()
{
    if (m_fd >= 0)
        close(m_fd);
}

void SignalSafeEvent::Set()
{
    const uint64_t one = 1;
    while (write(m_fd, &one, sizeof(one)) < 0 && errno == EINTR) {
    }
}

bool SignalSafeEvent::Wait(int ms)
{
    pollfd pfd = {m_fd, POLLIN, 0};
    for (;;) {
        const int c = poll(&pfd, 1, ms);
        if (c < 0 && errno == EINTR)
            continue;
        if (c <= 0)
            return false;
        uint64_t count = 0;
        // The read takes the whole count: the event resets itself.
        if (read(m_fd, &count, sizeof(count)) == ssize_t(sizeof(count)))
            return true;
        if (errno != EINTR && errno != EAGAIN)
            return false;
    }
}

bool PrepareThreadForCrashes()
{
    thread_local SAltStack t_altStack;
    if (t_altStack.pv)
        return true;
    // A large enough stack installed by someone else (a sanitizer's run time) stays.
    stack_t ssOld = {};
    if (sigaltstack(nullptr, &ssOld) == 0 && !(ssOld.ss_flags & SS_DISABLE) &&
        ssOld.ss_size >= kcbAltStackMin)
        return true;
    const size_t cb = std::max<size_t>(kcbAltStack, size_t(SIGSTKSZ));
    void *pv = mmap(nullptr, cb, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pv == MAP_FAILED)
        return false;
    stack_t ss = {};
    ss.ss_sp = pv;
    ss.ss_size = cb;
    if (sigaltstack(&ss, nullptr) != 0) {
        munmap(pv, cb);
        return false;
    }
    t_altStack.pv = pv;
    t_altStack.cb = cb;
    return true;
}

void QvExceptionsImpl::InstallHandlers()
{
    if (!PrepareThreadForCrashes()) {
        LogChannel(kszChannelCrash, "No alternate signal stack: stack overflows end the process unreported.");
    }
    struct sigaction sa = {};
    sa.sa_sigaction = &QvExceptionsImpl::OnFatalSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int i = 0; i < kcFatalSignal; ++i)
        sigaction(kaFatalSignal[i], &sa, &m_aOldAction[i]);
    m_pfnOldTerminate = std::set_terminate(&QvExceptionsImpl::OnTerminate);
}

void QvExceptionsImpl::RemoveHandlers()
{
    for (int i = 0; i < kcFatalSignal; ++i)
        sigaction(kaFatalSignal[i], &m_aOldAction[i], nullptr);
    std::set_terminate(m_pfnOldTerminate);
}

void QvExceptionsImpl::HandOver(const SQvExceptionPointers &ex)
{
    if (m_tidHandling.load() == ex.threadId) {
        // The report itself faulted: there is nothing left to report with.
        WriteSignalSafe(kszNestedFault);
        _exit(kExitCodeCrash);
    }
    if (m_fCrashInProgress.exchange(true)) {
        // Another thread is reporting and will end the process.
        for (;;)
            pause();
    }
    // The crash thread works on a stack of its own, which an overflowed thread no longer has.
    m_pPendingException.store(&ex);
    m_wakeEvent.Set();
    if (!m_doneEvent.Wait(kmsCrashHandlingLimit))
        WriteSignalSafe(kszReportTimedOut);
    _exit(kExitCodeCrash);
}

void QvExceptionsImpl::OnFatalSignal(int signo, siginfo_t *psi, void *pvContext)
{
    QvExceptionsImpl *pexceptions = PActive();
    if (!pexceptions) {
        // Nobody reports: the signal takes its default course.
        signal(signo, SIG_DFL);
        raise(signo);
        return;
    }
    SQvExceptionPointers ex;
    ex.signal = signo;
    ex.signalCode = psi ? psi->si_code : 0;
    ex.threadId = ksd::Platform::CurrentThreadId();
    ex.faultAddress = psi ? reinterpret_cast<uint64_t>(psi->si_addr) : 0;
    ex.exceptionAddress = InstructionPointerOf(pvContext);
    ex.pvContext = pvContext;
    ex.code = ExceptionCodeOfSignal(signo, ex.signalCode, ex.faultAddress, StackPointerOf(pvContext));
    pexceptions->HandOver(ex);
}

void QvExceptionsImpl::OnTerminate()
{
    void *pvCaller = __builtin_return_address(0);
    QvExceptionsImpl *pexceptions = PActive();
    if (pexceptions && std::current_exception()) {
        // A C++ exception that nobody caught.
        ucontext_t context;
        getcontext(&context);
        SQvExceptionPointers ex;
        ex.code = kExceptionCppUnhandled;
        ex.threadId = ksd::Platform::CurrentThreadId();
        ex.exceptionAddress = reinterpret_cast<uint64_t>(pvCaller);
        ex.pvContext = &context;
        pexceptions->HandOver(ex);
    }
    // Pure calls and the run time's other fatal errors; the abort that follows is the report.
    if (IQvLog *plog = pexceptions ? GetLog() : nullptr)
        plog->Log(kszChannelCrash, "Pure call at %p", pvCaller);
    std::abort();
}

} // namespace qv
