#pragma once

// Light records and cull records of the frame's lights, on the CPU and the GPU. Main thread;
// draw-list workers append records lock-free once lights exist.
class CLightManager
{
public:
    // Start-up phase 2.
    void CreateResources();
    // Per frame, after the SH and probe update.
    void CopyLightRecords();
};

// The one light manager, built before start-up.
extern CLightManager g_lightManager;
