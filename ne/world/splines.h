#pragma once

// The world's splines. So far only the frame's call.
class CSplines
{
public:
    // Per frame, in the frame's tail; main thread.
    static void Update();
};
