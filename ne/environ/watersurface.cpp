#include "ne/environ/watersurface.h"

void CWaterSurface::Update()
{
    // No water surface is registered.
}
