#pragma once

#include <cstdint>

// Light records and cull records of the frame's lights, on the CPU and the GPU. Main thread;
// draw-list workers append records lock-free once lights exist.
class CLightManager
{
public:
    // Start-up phase 2.
    void CreateResources();
    // Per frame, after the SH and probe update.
    void CopyLightRecords();
    // The frame's main-view work: render preparation's two steps (the view's light list, then
    // its cull records) and submission's lighting set-up and main-view step.
    void PrepareMainViewLights();
    void CullMainViewLights();
    void SetupMainViewLighting();
    void SubmitMainViewLights();

    int32_t m_cMainViewPrepared = 0; // frames whose main-view light list was prepared
    int32_t m_cMainViewCulled = 0;
    int32_t m_cLightingSetup = 0;
    int32_t m_cMainViewSubmitted = 0;
};

// The one light manager, built before start-up.
extern CLightManager g_lightManager;
