#pragma once

#include <cstdint>

namespace qv {
class IQvGameState;
}

// The engine's entry: start-up phases, the main loop and the orderly shutdown. Main thread.

// The "-job-threads" count, -1 when absent or not a number; read before start-up phase 0.
extern int32_t g_cJobThreadsOverride;

// "-job-threads" (any letter case) followed by an integer argument; a later switch overrides an
// earlier one, and a following argument that is no number gives -1, as does no switch.
int32_t ParseJobThreadsOverride(const char *pszCommandLine);

// Runs the game; the process's exit code: 0 after the orderly shutdown, 1 when start-up fails.
int EngineMain(void *instance, void *prevInstance, const char *pszCommandLine, int showCommand);

// Registers the engine's six game-state layers ("Base" to "Debug") with the service.
void RegisterGameStateLayers(qv::IQvGameState *pgameState);
