#pragma once

#include "extern/qvapp/Src/qvexceptions.h"
#include "extern/qvapp/Src/qvstructureddata.h"
#include "ne/core/platform_thread.h"

#include <atomic>
#include <exception>
#include <map>
#include <mutex>
#include <signal.h>
#include <string>

// The crash-handling service's implementation, split by aspect:
//   qvexceptions.cpp          construction, Init, HandleException, the crash thread
//   qvexceptions_signal.cpp   fault-signal and termination handlers, the hand-over to the
//                             crash thread, alternate signal stacks
//   qvexceptions_describe.cpp exception codes of signals and their texts
//   qvexceptions_metadata.cpp custom values and the crash metadata
//   qvexceptions_client.cpp   the crash folder and the crash-report client
namespace qv {

constexpr char kszChannelCrash[] = "Crash";

// The fatal signals that make a crash report.
constexpr int kaFatalSignal[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kcFatalSignal = int(sizeof(kaFatalSignal) / sizeof(kaFatalSignal[0]));

// How long a faulting thread waits for the crash thread before it ends the process itself, so
// that a report that hangs (a lock the faulting thread held) never hangs the game.
constexpr int kmsCrashHandlingLimit = 30000;
// How long the report waits for the metadata while the game thread is replacing it.
constexpr int kmsMetadataWait = 200;

// An auto-reset event that a signal handler may set and wait on (an eventfd: write, read and
// poll are async-signal-safe).
class SignalSafeEvent
{
public:
    SignalSafeEvent();
    ~SignalSafeEvent();
    SignalSafeEvent(const SignalSafeEvent &) = delete;
    SignalSafeEvent &operator=(const SignalSafeEvent &) = delete;

    void Set();
    // True when it was set within ms milliseconds (-1: no limit); the wait clears it.
    bool Wait(int ms);

private:
    int m_fd;
};

using CrashMap = std::map<std::string, std::string>;

class QvExceptionsImpl final : public IQvExceptions
{
public:
    QvExceptionsImpl();
    ~QvExceptionsImpl() override;

    void Init(const SQvStartupConfig &config) override;
    void ParseCommandLine(const char *) override {}
    void DescribeException(std::string *pText, const SQvExceptionPointers &ex) override;
    uint32_t HandleException(const SQvExceptionPointers &ex) override;
    bool SetCrashValue(const char *pszKey, const char *pszValue) override;
    void RefreshCrashMetadata() override;

    // Signal-handler side (qvexceptions_signal.cpp).
    void InstallHandlers();
    void RemoveHandlers();
    // Hands the fault to the crash thread and ends the process; async-signal-safe.
    [[noreturn]] void HandOver(const SQvExceptionPointers &ex);
    static void OnFatalSignal(int signo, siginfo_t *psi, void *pvContext);
    static void OnTerminate();

    // The metadata a report carries, as it is now (for tests and the report itself).
    CrashMap Metadata();

private:
    void StartCrashClient(const SQvStartupConfig &config);
    void NotifyCrashClient(const SQvExceptionPointers &ex);
    void WriteCrashData();
    static int CrashThreadMain(void *pv);

    bool m_fHandling = false; // guarded by m_crashLock
    // Held from the start of a report until the process ends; recursive so that a fault inside
    // the report on the same thread finds m_fHandling instead of deadlocking.
    std::recursive_mutex m_crashLock;
    bool m_fStarted = false;         // main thread
    std::timed_mutex m_metadataLock; // guards m_metadata
    CrashMap m_metadata;
    CrashMap m_customValues; // game thread
    StructuredDataCarrier m_crashData;
    SignalSafeEvent m_wakeEvent;
    SignalSafeEvent m_doneEvent;
    ksd::Platform::Thread m_crashThread;
    std::atomic<uint32_t> m_crashResult{0};
    std::atomic<const SQvExceptionPointers *> m_pPendingException{nullptr};

    // Set by the first faulting thread; every later fault waits for the process to end.
    std::atomic<bool> m_fCrashInProgress{false};
    std::atomic<uint32_t> m_tidHandling{0};            // the thread running HandleException
    struct sigaction m_aOldAction[kcFatalSignal] = {}; // restored at destruction
    std::terminate_handler m_pfnOldTerminate = nullptr;
};

// Adds the settings text form ("name=value" lines ended by CR LF) as one "DisplaySettings_"
// key per line; a last line without its line end is not stored.
void AddDisplaySettings(const std::string &text, CrashMap *pmap);
void EraseOmittedDisplaySettings(CrashMap *pmap);

// A UTF-16 text as UTF-8; empty for null.
std::string Utf8OfWide(const char16_t *pwsz);

// Exception code and text of a fault signal (qvexceptions_describe.cpp); async-signal-safe.
uint32_t ExceptionCodeOfSignal(int signo, int signalCode, uint64_t faultAddress, uint64_t stackPointer);
// The table text of a code; null for codes outside the table.
const char *PszExceptionText(uint32_t code);

} // namespace qv
