#include "ne/render/renderstates.h"

void InitRenderStates()
{
    // No effect draws yet, so no fixed state block is needed.
}
