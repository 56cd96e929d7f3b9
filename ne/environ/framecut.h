#pragma once

#include <cstdint>

// The frame-cut flag announces a jump of the picture (a cut, a warp) for one frame, so that
// temporal effects restart their history. Main thread only.

// 1 from SetFrameCutFlag until ClearFrameCutFlag near the end of the same frame; 0 at start.
extern uint8_t g_fFrameCut;

void SetFrameCutFlag();
// True while the flag is set and a world is presented (presentation mode above 1).
bool FIsFrameCut();
// Once per frame, near its end, before the frame flip.
void ClearFrameCutFlag();
