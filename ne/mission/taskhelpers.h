#pragma once

// Per-frame helpers of the task graph around the world update. Main thread only.
class CTaskHelpers
{
public:
    static void Update();   // while simulating, before the world update
    static void EndFrame(); // in the render tail
};
