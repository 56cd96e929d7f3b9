#include "ne/scene/ambientlight.h"

void CAmbientLightManager::UpdateMeshUpload()
{
    // No probe mesh is loaded, so no upload job is started.
}

void CAmbientLightManager::ClearViewBlocks()
{
    // No view block is built while no probe mesh is loaded.
}

void CAmbientLightManager::WaitMeshUpload()
{
    // No upload job was started, so there is nothing to wait for.
}

void CAmbientLightManager::UpdateShLighting()
{
    // The SH work is recorded by the sky renderer, which does not draw yet.
}
