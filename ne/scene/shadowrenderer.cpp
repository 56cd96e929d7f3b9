#include "ne/scene/shadowrenderer.h"

CShadowRenderer g_shadowRenderer;

void CShadowRenderer::UploadTileRecords()
{
    // The tile records go to a GPU buffer that is created with the shadow resources, not yet.
}
