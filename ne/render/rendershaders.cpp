#include "ne/render/rendershaders.h"

bool InitRenderShaders()
{
    // No engine texture or shader pack is created yet, so nothing can fail.
    return true;
}
