#include "ne/environ/renderparams.h"

void ResolveFrameRenderParams()
{
    // No parameter block is active and no reader exists, so there is nothing to blend.
}
