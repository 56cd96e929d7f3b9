#pragma once

#include <cstdint>

class IFrameDriver;
struct SFrameState;

// The main loop: one frame while the run flag is set; the flag is tested before the first
// frame and after every frame. Main thread only.
void RunMainLoopWith(IFrameDriver *pdriver, SFrameState *pstate);

// The engine's loop over its own frame driver and the application callbacks' run flag.
void RunMainLoop(uint8_t *pfRun);
