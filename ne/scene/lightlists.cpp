#include "ne/scene/lightlists.h"

SLightLists g_lightlists;

void ResetLightLists()
{
    g_lightlists.m_aplightDirectional.clear();
    g_lightlists.m_aplightVolumetric.clear();
    g_lightlists.m_aplightDrawnElsewhere.clear();
}
