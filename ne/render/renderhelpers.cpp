#include "ne/render/renderhelpers.h"

void CRenderHelpers::EndFrame()
{
    // Nothing is recorded yet, so the frame leaves nothing to close.
}
