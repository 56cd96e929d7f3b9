#pragma once

#include "ne/object/lodata.h"

#include <cstdint>

constexpr int32_t kcidSagewindArchetypeData = 1156;

// The definition of a co-op class: the effect key its archetype object applies and its class
// index. One per class is loaded at a time.
struct SSagewindArchetypeData : SLoData
{
    uint64_t m_hashEffectKey = 0;
    int32_t m_sgwarchk = 0; // class index, 0..3

    // Load hooks: Activate enters the definition at its class index; Deactivate clears that entry
    // (when it is still this definition), then runs the parent's. A class index outside 0..3
    // leaves the table alone.
    static void Activate(SLoadable *pload);
    static void Deactivate(SLoadable *pload);
};

// The loaded definition of a class index, or null (also for an index outside 0..3).
const SSagewindArchetypeData *PSagewindArchetypeData(int32_t sgwarchk);
