#include "ne/world/worldobjects.h"

void CWorldObjects::UpdateVisibility()
{
    // No world object is loaded yet, so no visibility changes.
}
