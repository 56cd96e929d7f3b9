#pragma once

// The UI's per-frame hooks. Main thread.
class CUiRoot
{
public:
    // Among the first steps of every frame.
    static void ResetFrame();
};
