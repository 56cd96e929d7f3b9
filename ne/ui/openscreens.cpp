#include "ne/ui/openscreens.h"

std::vector<int32_t> g_OpenScreenKinds;
