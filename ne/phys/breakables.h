#pragma once

// Breakables and destruction. So far only the frame's call.
class CBreakables
{
public:
    // Per frame; main thread.
    static void FlushCounter();
};
