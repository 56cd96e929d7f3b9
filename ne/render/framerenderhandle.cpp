#include "ne/render/framerenderhandle.h"

void ClearFrameRenderHandle()
{
    // No handle is taken while nothing is recorded.
}
