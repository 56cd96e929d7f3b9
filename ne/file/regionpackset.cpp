#include "ne/file/regionpackset.h"

CRegionPackSet g_regionpackset;
