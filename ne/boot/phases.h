#pragma once

#include <cstdint>

namespace qv {
class IQvApp;
}

// The engine's start-up phases and its orderly shutdown. Main thread only.

// Main-thread size of the scratch stack's first block and of every later block, bytes.
constexpr int kcbMainScratchFirst = 0x300000;
constexpr int kcbMainScratchLater = 0x8000;

// Set while phase 0 registers the configuration keys and loads the start-up language packs;
// the effect registry stays quiet about failed lookups meanwhile.
extern uint8_t s_fStartupPackLoad;

// One start-up step: its name for the log and its call; false stops the phase.
struct SStartupStep
{
    const char *pszName;
    bool (*pfn)();
};

// Runs the steps in order. At the first that fails its name goes to *ppszStep and the rest do
// not run.
bool FRunStartupSteps(const SStartupStep *aStep, int cStep, const char **ppszStep);

// A line on channel "Startup"; nothing before the log exists.
void LogStartup(const char *pszFormat, ...) __attribute__((format(printf, 1, 2)));

// A failed phase 1 or 2 ends the process with exit code 1, its reason and the failed step
// (null when unknown) in the log first.
void EndOnFailedPhase(bool fOk, const char *pszStep, const char *pszFatal);

// Flush-to-zero for this thread, the main thread's record and its scratch stack, and sockets.
void PrepareMainThread();

// The platform start-up: files and archives, languages, the application object, the game-state
// layers, the main GPU queue and the window. False names the failed step in *ppszStep.
bool FStartupPhase0(qv::IQvApp *papp, const char **ppszStep);

// Core services: the telemetry folder, archives, job workers ("-job-threads" as given, -1 for
// the default count), the GPU backend. False names the failed step in *ppszStep.
bool FStartupPhase1(int32_t cJobThreadsOverride, const char **ppszStep);

// The subsystems' initialisation, in its fixed order. False names the failed step.
bool FStartupPhase2(const char **ppszStep);
// Phase 2's steps in their order.
const SStartupStep *PStartupPhase2Steps(int *pcStep);

// The languages stored in the root settings: "TextLanguage", and only when that is absent
// "AudioLanguage"; -1 for each not read. False when neither was read.
bool FReadStoredLanguages(int32_t *plangText, int32_t *plangAudio);

// After the main loop: the subsystems that run threads or hold connections stop, the GPU goes
// idle, then the platform services go, the log last.
void ShutdownEngine();
