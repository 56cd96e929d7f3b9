#include "ne/object/limitunspawn.h"

void CLimitUnspawnManager::EnforceLimits()
{
    // No object can be added to a category yet, so no cap is exceeded.
}
