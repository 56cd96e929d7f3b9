#pragma once

#include <cstdint>

// Caps four categories of transient objects: above a category's cap the oldest locally owned
// objects are destroyed, every frame. So far only the frame's call. Main thread.
class CLimitUnspawnManager
{
public:
    // The per-frame cap pass.
    static void EnforceLimits();
    // The frame's budget pass after the first frame-stage list, its distance pass after the
    // late lists, and the compaction of its lists when a world unloads.
    static void UpdateBudgets() { ++s_cBudgetPass; }
    static void UpdateDistances() { ++s_cDistancePass; }
    static void Compact() { ++s_cCompact; }

    static inline int32_t s_cBudgetPass = 0;
    static inline int32_t s_cDistancePass = 0;
    static inline int32_t s_cCompact = 0;
};
