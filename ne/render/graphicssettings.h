#pragma once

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

private:
    unsigned char m_fScriptRender = 0;
};

// The one settings object, built before start-up.
extern CGraphicsSettings g_graphicssettings;
