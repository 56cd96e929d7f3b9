#pragma once

#include <cstdint>
#include <string>

// Crash handling: the service that turns a fatal error of any thread (a fault signal, abort, a
// run-time termination) into a crash report (a log line, the crash-report client's notice and a
// dump with the end of the log) and then ends the process with kExitCodeCrash.
namespace qv {

struct SQvStartupConfig;

// A handled crash ends the process with this code, so that nothing mistakes it for a clean exit.
constexpr int kExitCodeCrash = 3;

// Exception codes: fault signals are described by the code of the matching system exception.
constexpr uint32_t kExceptionAccessViolation = 0xC0000005;
constexpr uint32_t kExceptionStackOverflow = 0xC00000FD;
constexpr uint32_t kExceptionFatalAppExit = 0x40000015; // abort and unmapped signals
constexpr uint32_t kExceptionCppUnhandled = 0xE06D7363; // a C++ exception nobody caught

// What a fault hands to the crash handler; everything a report needs to describe it.
struct SQvExceptionPointers
{
    uint32_t code = 0;
    int signal = 0;                  // 0 when no signal raised it
    int signalCode = 0;              // the signal's si_code
    uint32_t threadId = 0;           // the thread that faulted
    uint64_t faultAddress = 0;       // the address the access failed at (si_addr)
    uint64_t exceptionAddress = 0;   // the instruction that faulted
    const void *pvContext = nullptr; // ucontext_t of the fault; null when none was captured
    // The crash-data records the dump carries; set by the crash handler.
    const uint8_t *pbCrashData = nullptr;
    uint32_t cbCrashData = 0;
};

class IQvExceptions
{
public:
    virtual ~IQvExceptions() = default;
    // Starts the crash-report client and installs the handlers; later calls do nothing.
    virtual void Init(const SQvStartupConfig &config) = 0;
    // Takes no switches.
    virtual void ParseCommandLine(const char *pszCommandLine) = 0;
    virtual void DescribeException(std::string *pText, const SQvExceptionPointers &ex) = 0;
    // Reports the crash and ends the process; returns only when called again while the same
    // thread is handling (then with the result of the last handling).
    virtual uint32_t HandleException(const SQvExceptionPointers &ex) = 0;
    // False for a null or empty key and when the key already holds the value (null counts as "").
    virtual bool SetCrashValue(const char *pszKey, const char *pszValue) = 0;
    // Rebuilds the metadata of a crash report from the custom values and the application.
    virtual void RefreshCrashMetadata() = 0;
};

IQvExceptions *NewExceptions();

// Where crash reports and dumps go: the application-data folder followed by "crs/" (a relative
// "crs/" without one). Not created here.
std::string CrashFolderPath();

// Gives the calling thread an alternate signal stack, so that a stack overflow on it can still
// be reported; kept until the thread ends. Init does it for its own thread; threads that
// should survive an overflow long enough to report it call it when they start.
bool PrepareThreadForCrashes();

} // namespace qv
