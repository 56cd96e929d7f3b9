#pragma once

class CCommandContext;

// The GPU particle systems. One global object; main thread; its frame job runs on a worker.
class CParticleManager
{
public:
    // Start-up phase 2.
    static void InitResources();
    // Per frame, early.
    static void SubmitFrameJob();
    // Per frame, before the views are submitted.
    static void Update(CCommandContext *pctx);
    // Per frame, after the views are submitted.
    static void SyncSoundsCompute();
    // Per frame, after the world's end of frame.
    static void EndFrame();
};
