#pragma once

// The pulse screen shown while a warp runs. One global object; main thread.
class CWarpPulse
{
public:
    // Per frame, early.
    static void Update();
};

// Start-up phase 2: loads the pulse screen's pack ahead of the first warp.
void PreloadPulsePack();
