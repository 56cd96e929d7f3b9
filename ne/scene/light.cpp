#include "ne/scene/light.h"

void UpdateFresnelStrengthRemap()
{
    // The remap lands in the light constants, which no pass reads yet.
}
