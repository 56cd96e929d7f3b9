#include "ne/render/outlinetable.h"

void COutlineTable::Init()
{
    // The tile buffers need the render size and the outline techniques; neither exists yet.
}

void COutlineTable::UpdateTileCounts()
{
    // Without a main view there is no rectangle to count tiles over.
}
