#pragma once

#include <cstdint>

// The animation pool's pass after the world's first frame-stage list and its world resets.
// Each counts its calls until the pool's side is built. Main thread.
void AnimationFramePass();
void AnimationPoolReset();    // world unload
void AnimationResetForLoad(); // world reset

struct SAnimationFrameCounts
{
    int32_t cFramePass = 0;
    int32_t cPoolReset = 0;
    int32_t cResetForLoad = 0;
};

extern SAnimationFrameCounts g_animframecounts;
