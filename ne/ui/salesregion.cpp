#include "ne/ui/salesregion.h"

uint32_t g_grfRegionRunning = 1u << REGION_America;
