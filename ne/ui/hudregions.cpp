#include "ne/ui/hudregions.h"

CHudRegions g_hudregions;
