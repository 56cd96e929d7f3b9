#pragma once

#include <cstdint>

// Drives the render context through a frame: begun early in the frame, flipped at its end.
// Main thread.
class CRenderFrame
{
public:
    // Once at start-up, after the GPU backend is up.
    void Init();
    // flags: bit 0 asks the frame's execution to present.
    void Begin(uint32_t flags);
    void Flip();
};

// The one render frame, built before start-up and alive for the whole run.
extern CRenderFrame g_renderframe;
