#pragma once

#include <cstdint>

// The characters' per-frame passes: their awareness targets before the first frame-stage
// list, the world's awareness before list 3, and their visibility after submission. Each
// counts the frames it ran in. Main thread.
struct SStepFramePasses
{
    int32_t cTargets = 0;
    int32_t cWorld = 0;
    int32_t cVisibility = 0;
};
inline SStepFramePasses g_stepframepasses;

inline void AwarenessTargetsUpdate()
{
    ++g_stepframepasses.cTargets;
}
inline void AwarenessWorldUpdate()
{
    ++g_stepframepasses.cWorld;
}
inline void StepsVisibilityUpdate()
{
    ++g_stepframepasses.cVisibility;
}
