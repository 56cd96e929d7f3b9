#include "ne/scene/warppulse.h"

void PreloadPulsePack()
{
    // Nothing shows the pulse screen yet, so its pack is not preloaded.
}

void CWarpPulse::Update()
{
    // No warp has requested the screen, so it stays idle.
}
