#include "ne/render/renderstates.h"

#include "ne/render/fallbacktextures.h"
#include "ne/render/samplerindex.h"

void InitRenderStates()
{
    // No effect draws yet, so no fixed state block is needed; the shared samplers and the
    // fallback textures are what passes bind before any data loads.
    InitSharedSamplers();
    CreateFallbackTextures();
}
