#pragma once

// The renderer's per-frame callbacks. Main thread.
class CRenderCallbacks
{
public:
    // Start-up phase 2.
    static void Init();
};
