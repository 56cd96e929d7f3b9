#pragma once

// The one danger manager of the process, reached through PDangerManager: the dangerous places
// (smoke, grenades, blasts, danger sites) that characters avoid, turned into areas once per frame.
// Main thread only, no lock.
class CDangerManager
{
public:
    // Per frame while simulating, after the avoidance update and before the world update.
    void Update();
    // World unload: every danger record goes back to its pool.
    void ReleaseAll();

    int m_cReleaseAll = 0; // world unloads seen
};

CDangerManager *PDangerManager();
extern CDangerManager g_dangermanager;
