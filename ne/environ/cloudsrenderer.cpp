#include "ne/environ/cloudsrenderer.h"

void CCloudsRenderer::Init()
{
    // The cloud textures are created with the cloud techniques, which are not loaded yet.
}

void CCloudsRenderer::Tick()
{
    // No cloud pass has run, so there is no read-back to smooth.
}
