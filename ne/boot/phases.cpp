#include "ne/boot/phases.h"

#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"
#include "ne/core/allocstack.h"
#include "ne/core/fatalexit.h"
#include "ne/core/frameclock.h"
#include "ne/core/jobmgr.h"
#include "ne/core/keytable.h"

#include <cstdarg>
#include <cstdio>
#include <xmmintrin.h>

namespace {

// Denormal results become zero on this thread.
constexpr unsigned kMxcsrFlushToZero = 1u << 15;

constexpr const char *kpszChannelStartup = "Startup";

} // namespace

void LogStartup(const char *pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    qv::LogToV(qv::GetLog(), kpszChannelStartup, pszFormat, args);
    va_end(args);
}

void EndOnFailedPhase(bool fOk, const char *pszStep, const char *pszFatal)
{
    if (fOk)
        return;
    LogStartup("%s: %s", pszFatal, pszStep ? pszStep : "unknown step");
    FatalExit(pszFatal);
}

void PrepareMainThread()
{
    _mm_setcsr(_mm_getcsr() | kMxcsrFlushToZero);
    AllocStackRetainReserved(kcbMainScratchFirst, kcbMainScratchLater);
}

bool FStartupPhase1(int32_t cJobThreadsOverride, const char **ppszStep)
{
    if (!PJobManager()->StartWorkers(cJobThreadsOverride)) {
        *ppszStep = "CJobManager::StartWorkers";
        return false;
    }
    return true;
}

bool FStartupPhase2(const char **)
{
    g_frameclock.Start();
    // The key pair is optional here: without a key file what needs it fails on its own.
    CKeyTable::BuildKeys();
    return true;
}

void ShutdownEngine()
{
    qv::DestroyServices();
}
