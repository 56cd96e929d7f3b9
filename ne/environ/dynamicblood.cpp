#include "ne/environ/dynamicblood.h"

void CDynamicBlood::Init()
{
    // The blood texture slots take their defaults from the engine textures, which are not loaded yet.
}

void CDynamicBlood::Update()
{
    // No character carries blood yet.
}
