#include "ne/phys/joltobject.h"

int32_t CJoltObject::JoltTrigger(CSo *psoOwner, uint64_t anidJolt, int32_t, float ualpha, float, float)
{
    if (!psoOwner || anidJolt == ~uint64_t(0) || !(ualpha > 0.0f))
        return -1;
    // No animation table holds jolt animations yet, so the owner has none to play.
    return -1;
}
