#include "ne/boot/phases.h"

#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvgamestate.h"
#include "extern/qvapp/Src/qvgamewindow.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsettings.h"
#include "extern/qvapp/Src/qvstartupconfig.h"
#include "ne/boot/appcallbacks.h"
#include "ne/boot/enginemain.h"
#include "ne/boot/telemetrypath.h"
#include "ne/core/allocstack.h"
#include "ne/core/fatalexit.h"
#include "ne/core/frameclock.h"
#include "ne/core/identity.h"
#include "ne/core/jobmgr.h"
#include "ne/core/keytable.h"
#include "ne/core/str.h"

#include <cstdarg>
#include <cstdio>
#include <xmmintrin.h>

uint8_t s_fStartupPackLoad = 0;

namespace {

// Denormal results become zero on this thread.
constexpr unsigned kMxcsrFlushToZero = 1u << 15;

constexpr const char *kpszChannelStartup = "Startup";

template <auto Fn> bool FStep()
{
    Fn();
    return true;
}

bool FStartFrameClock()
{
    g_frameclock.Start();
    return true;
}

bool FBuildKeys()
{
    // The key pair is optional here: without a key file what needs it fails on its own.
    CKeyTable::BuildKeys();
    return true;
}

const SStartupStep kaPhase2Step[] = {
    {"CFrameClock::Start", FStartFrameClock},
    {"CKeyTable::BuildKeys", FBuildKeys},
};

} // namespace

bool FRunStartupSteps(const SStartupStep *aStep, int cStep, const char **ppszStep)
{
    for (int iStep = 0; iStep < cStep; ++iStep) {
        if (!aStep[iStep].pfn()) {
            *ppszStep = aStep[iStep].pszName;
            return false;
        }
    }
    return true;
}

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

bool FReadStoredLanguages(int32_t *plangText, int32_t *plangAudio)
{
    *plangText = -1;
    *plangAudio = -1;
    qv::IQvSettings *psettings = qv::FServicesCreated() ? qv::GetSettings() : nullptr;
    if (!psettings)
        return false;
    if (psettings->GetInt("TextLanguage", qv::kSectionRoot, plangText))
        return true;
    return psettings->GetInt("AudioLanguage", qv::kSectionRoot, plangAudio);
}

bool FStartupPhase0(qv::IQvApp *papp, const char **ppszStep)
{
    // The languages and the build's identity come before the application object, whose
    // start-up block and crash data report them.
    g_gametextlanguage.DetectLanguages();
    g_gametextlanguage.InitBuildInfo();

    const qv::SQvStartupConfig config = *papp->PStartupConfig();
    if (!qv::PreInitApp(&config, PAppCallbacks())) {
        *ppszStep = "PreInit";
        return false;
    }
    if (!papp->Init()) {
        *ppszStep = "Init";
        return false;
    }
    qv::IQvGameState *pgameState = qv::GetGameState();
    if (pgameState)
        RegisterGameStateLayers(pgameState);
    if (!papp->CreateGameWindow(nullptr, qv::kWindowModeShow)) {
        *ppszStep = "CreateGameWindow";
        return false;
    }
    if (pgameState)
        pgameState->PushLayer("Base");
    return true;
}

bool FStartupPhase1(int32_t cJobThreadsOverride, const char **ppszStep)
{
    if (!PJobManager()->StartWorkers(cJobThreadsOverride)) {
        *ppszStep = "CJobManager::StartWorkers";
        return false;
    }
    return true;
}

const SStartupStep *PStartupPhase2Steps(int *pcStep)
{
    *pcStep = int(sizeof(kaPhase2Step) / sizeof(kaPhase2Step[0]));
    return kaPhase2Step;
}

bool FStartupPhase2(const char **ppszStep)
{
    int cStep = 0;
    const SStartupStep *aStep = PStartupPhase2Steps(&cStep);
    return FRunStartupSteps(aStep, cStep, ppszStep);
}

void ShutdownEngine()
{
    qv::DestroyServices();
}
