#pragma once

// The tactical maps laid over the navigation grid around combats. There is no manager object,
// only the global lists of maps and occupants. Main thread only.
class CTacticalMapManager
{
public:
    // Per frame while a world pack is loaded: the hero's corridor and the cap on live maps.
    static void Update();
    // World unload: destroys every map, the last first.
    static void ReleaseMaps();

    static inline int s_cReleaseMaps = 0; // calls
};
