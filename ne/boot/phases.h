#pragma once

#include <cstdint>

// The engine's start-up phases after the platform's (phase 0), and its orderly shutdown.
// Main thread only.

// Main-thread size of the scratch stack's first block and of every later block, bytes.
constexpr int kcbMainScratchFirst = 0x300000;
constexpr int kcbMainScratchLater = 0x8000;

// A line on channel "Startup"; nothing before the log exists.
void LogStartup(const char *pszFormat, ...) __attribute__((format(printf, 1, 2)));

// A failed phase 1 or 2 ends the process with exit code 1, its reason and the failed step
// (null when unknown) in the log first.
void EndOnFailedPhase(bool fOk, const char *pszStep, const char *pszFatal);

// Flush-to-zero for this thread and the main thread's scratch stack.
void PrepareMainThread();

// Core services: job workers ("-job-threads" as given, -1 for the default count). False names
// the failed step in *ppszStep.
bool FStartupPhase1(int32_t cJobThreadsOverride, const char **ppszStep);

// The subsystems' initialisation, in its fixed order. False names the failed step.
bool FStartupPhase2(const char **ppszStep);

// After the main loop: the subsystems that run threads or hold connections stop, then the
// platform services go, the log last.
void ShutdownEngine();
