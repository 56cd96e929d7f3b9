#pragma once

// The one standoff helper of the process, reached through PStandoffHelper: the stages, builders,
// garrisons and participants of staged confrontations before a fight. Main thread only, no lock.
class CStandoffHelper
{
public:
    // Per frame while simulating, after the world update: the stage builders cast their rays.
    void UpdateBuilders();
    // The frame's pass after frame-stage list 3.
    void Update() { ++m_cUpdate; }
    // World unload: any standoff ends (no stage, phase or state left).
    void End();

    int m_cUpdate = 0; // frames updated
    int m_cEnd = 0;    // world unloads seen
};

CStandoffHelper *PStandoffHelper();
extern CStandoffHelper g_standoffhelper;
