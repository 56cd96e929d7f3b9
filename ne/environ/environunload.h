#pragma once

#include <cstdint>

// What the environment lets go of when a world unloads, and its reset before the next load.
// Main thread.

// Deactivates every fill still active (fills that were not in the world's object list keep
// their blocks in the active list otherwise).
void EnvironmentObjectsRelease();

// The steps whose state is not built yet count their calls.
void SceneCullerUnloadHook();
void EnvironmentPackRelease();  // the world's extra pack reference
void EnvironmentRegionReset();  // the region records
void SceneWorldCounterReset();  // the scene's per-world counter
void EnvironmentResetForLoad(); // world reset

struct SEnvironmentResetCounts
{
    int32_t cCullerUnload = 0;
    int32_t cPackRelease = 0;
    int32_t cRegionReset = 0;
    int32_t cWorldCounterReset = 0;
    int32_t cResetForLoad = 0;
};

extern SEnvironmentResetCounts g_environmentresetcounts;
