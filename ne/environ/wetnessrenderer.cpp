#include "ne/environ/wetnessrenderer.h"

void CWetnessRenderer::Init()
{
    // The ripple map is created with the ripple technique, which is not loaded yet.
}

void CWetnessRenderer::Tick()
{
    // No effect reads the snow record yet.
}
