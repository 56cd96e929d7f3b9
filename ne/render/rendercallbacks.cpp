#include "ne/render/rendercallbacks.h"

void CRenderCallbacks::Init()
{
    // No pass registers a callback yet.
}
