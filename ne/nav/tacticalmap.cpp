#include "ne/nav/tacticalmap.h"

void CTacticalMapManager::Update()
{
    // No combat asks for a tactical map yet, so there is no map to cap or occupant to move.
}

void CTacticalMapManager::ReleaseMaps()
{
    // No map exists yet.
    ++s_cReleaseMaps;
}
