#include "ne/anim/shamanflags.h"

uint32_t g_agrfShamanFlags[kcArchetype] = {};

uint32_t GetShamanFlags(int32_t archetype)
{
    return archetype >= 0 && archetype < kcArchetype ? g_agrfShamanFlags[archetype] : 0u;
}

SBitSet128 GetShamansWithFlag(int32_t bit)
{
    SBitSet128 set = {};
    if (bit < 0 || bit >= 32)
        return set;
    for (int32_t archetype = 0; archetype < kcArchetype; ++archetype) {
        if ((g_agrfShamanFlags[archetype] >> bit) & 1)
            set.Set(archetype);
    }
    return set;
}
