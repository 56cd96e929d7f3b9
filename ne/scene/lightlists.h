#pragma once

#include <vector>

class CLight;

// The scene's selections of lights that the light passes walk: the directional lights in order
// of arrival, the volumetric spots and the lights drawn elsewhere. Lights join and leave them as
// they are added and removed; the world unload empties all three. Main thread.
struct SLightLists
{
    std::vector<CLight *> m_aplightDirectional;
    std::vector<CLight *> m_aplightVolumetric;
    std::vector<CLight *> m_aplightDrawnElsewhere;
};

extern SLightLists g_lightlists;

// World unload: every list is emptied.
void ResetLightLists();
