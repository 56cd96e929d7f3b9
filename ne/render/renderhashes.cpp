#include "ne/render/renderhashes.h"

#include "ne/core/hashname.h"

const int64_t g_hashPulseSprig = HashName("pulse.sprig");
const int64_t g_hashBlack = HashName("BLACK");
