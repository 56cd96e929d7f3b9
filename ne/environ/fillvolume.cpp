#include "ne/environ/fillvolume.h"

void UpdateFillVolumes()
{
    // No fill volume is placed in a world yet.
}
