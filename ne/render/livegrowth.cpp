#include "ne/render/livegrowth.h"

void CLiveGrowthManager::Init()
{
    // Growth kinds register with the terrain effects, which are not loaded yet.
}
