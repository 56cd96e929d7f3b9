#pragma once

#include "ne/math/vec.h"

#include <cstdint>

// The environment's focus of the frame: the world's focus point, taken once a frame by the
// world's presentation step and dropped with the frame's focus requests after submission.
// Main thread.
struct SEnvironmentFocus
{
    SVec4 pos = {0, 0, 0, 0};
    uint8_t fRequested = 0; // refreshed this frame
};

extern SEnvironmentFocus g_environmentfocus;

// Takes the world's focus point (the terrain's focus override when one is set) into the
// environment's focus and *ppos.
void EnvironmentFocusRefresh(SVec4 *ppos);
void EnvironmentClearFocusRequests();
