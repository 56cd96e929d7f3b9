#include "ne/environ/waterrenderer.h"

void CWaterRenderer::Startup()
{
    // The water resources are created with the water techniques, which are not loaded yet.
}

void CWaterRenderer::PrepareFrame(CCommandContext *)
{
    // No water volume or ocean exists to prepare.
}
