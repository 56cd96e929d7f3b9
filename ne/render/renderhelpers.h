#pragma once

// The render front end's end of a frame. Main thread.
class CRenderHelpers
{
public:
    // Per frame, after the frame flip.
    static void EndFrame();
};
