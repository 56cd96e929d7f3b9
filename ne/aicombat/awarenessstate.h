#pragma once

#include "ne/object/lodata.h"

#include <cstdint>

constexpr int32_t kcidAwarenessStateData = 1061;

// The definition of an awareness state, found by its name while loaded. So far
// only what its load hooks need.
struct SAwarenessStateData : SLoData
{
    // Load hooks: Activate enters the definition under its name hash;
    // Deactivate resets its slot pair, then takes its entry out.
    static void Activate(SLoadable *pload);
    static void Deactivate(SLoadable *pload);
};

// The loaded awareness state of that name hash, or null. Main thread.
const SAwarenessStateData *PAwarenessStateFind(uint64_t nameid);
