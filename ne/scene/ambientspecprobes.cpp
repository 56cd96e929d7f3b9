#include "ne/scene/ambientspecprobes.h"

void CAmbientSpecProbeManager::CreateResources()
{
    // The probe textures are created with the probe techniques, which are not loaded yet.
}
