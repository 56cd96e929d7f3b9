#include "ne/environ/grass.h"

void CGrass::Init()
{
    // The blade buffers are created with the grass techniques, which are not loaded yet.
}

void CGrass::FrameUpdate()
{
    // No grass kind is loaded, so there is nothing to upload.
}
