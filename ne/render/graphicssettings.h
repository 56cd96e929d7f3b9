#pragma once

#include <cstdint>

// The renderer's quality settings, read through small accessors. Main thread.
class CGraphicsSettings
{
public:
    // Set by script natives; keeps the menu from steering the frame's latency options.
    bool ScriptRenderFlag() const { return m_fScriptRender != 0; }
    void SetScriptRenderFlag(bool fSet) { m_fScriptRender = fSet ? 1 : 0; }
    // The graphics configuration in force asks for FSR frame generation (frame-generation mode
    // 1); false while the platform has no application object.
    bool FIsFrameGenMode1() const;

    int32_t m_qualityLevel = 2;         // graphics quality level; above 1 uses full LOD distances
    float m_lodSwitchDistance = 100.0f; // metres at which lower quality levels switch LOD weighting

private:
    unsigned char m_fScriptRender = 0;
};

// The one settings object, built before start-up.
extern CGraphicsSettings g_graphicssettings;

// The squared distance LOD and screen-size tests compare: a (weighted) above quality level 1;
// otherwise b (plain) up to 0.9 of the switch distance, a beyond it, and a blend between.
float QualityDistanceBlend(float a, float b);
