#include "ne/render/materialtextureset.h"

void CMaterialTextureSet::Init()
{
    // The slots are filled from the texture manager once materials are loaded.
}

void CMaterialTextureSet::Update()
{
    // No slot is bound yet, so nothing changes between frames.
}
