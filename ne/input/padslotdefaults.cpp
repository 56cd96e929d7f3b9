#include "ne/input/padslotdefaults.h"

namespace {

SFreePlayerIndices FreePlayerIndicesAll()
{
    SFreePlayerIndices free = {};
    for (int i = 0; i < kcPlatformPlayerIndex; ++i)
        free.aindex[i] = kcPlatformPlayerIndex - 1 - i;
    free.c = kcPlatformPlayerIndex;
    return free;
}

} // namespace

SFreePlayerIndices g_freeplayerindices = FreePlayerIndicesAll();
