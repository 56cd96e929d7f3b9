#include "ne/environ/terrainresources.h"

STerrainResources g_terrainres;

void STerrainResources::Init()
{
    // The clipmap textures are created with the terrain techniques, which are not loaded yet.
}

void STerrainResources::BeginFrame()
{
    // The per-frame values stay clear and no terrain is active to build a patch tree for.
}

void STerrainResources::UpdateNearbyHeight(CCommandContext *)
{
    // Without an active terrain there are no heights to draw.
}
