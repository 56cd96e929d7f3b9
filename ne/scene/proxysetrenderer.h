#pragma once

#include <cstdint>

class CCommandContext;

// Instanced proxy sets of small models attached to objects. One global object; main
// thread.
class CProxySetRenderer
{
public:
    // Start-up phase 2.
    static void Init();
    // The frame's begin and end steps, and the wait for the proxy sets' jobs before submission.
    static void BeginFrame(uint32_t grfFrame);
    static void EndFrame();
    static void WaitForJobs();
    // A rebuild of the sets is pending: the frame's recordings cannot be submitted.
    static bool FRebuildPending() { return s_fRebuildPending != 0; }
    // The context the proxy sets record their upkeep on; submitted when a set exists and no
    // rebuild is pending.
    static CCommandContext *PContext();

    static uint8_t s_fRebuildPending;
    static int32_t s_cProxySet;
};
