#pragma once

#include <cstdint>

class CLo;

// Caps four categories of transient objects: above a category's cap the oldest locally owned
// objects are destroyed, every frame. It also keeps the deferred-unspawn list: objects handed
// over to go at the next pass, and spawn groups (each stood for by its first object) that go
// once they are beyond a distance from the view. Main thread.
class CLimitUnspawnManager
{
public:
    // The per-frame cap pass; it also destroys the objects handed over since the last pass.
    static void EnforceLimits();
    // The frame's budget pass after the first frame-stage list, its distance pass after the
    // late lists, and the compaction of its lists when a world unloads.
    static void UpdateBudgets() { ++s_cBudgetPass; }
    static void UpdateDistances() { ++s_cDistancePass; }
    static void Compact() { ++s_cCompact; }

    static inline int32_t s_cBudgetPass = 0;
    static inline int32_t s_cDistancePass = 0;
    static inline int32_t s_cCompact = 0;
    // Takes a counted reference on the object and destroys it at the next pass (unless it is
    // already being destroyed by then); nothing for null or an object already listed.
    static void AddToDeferUnspawn(CLo *plo);
    // Lists a spawn group, stood for by its first object, with the distance beyond which it may
    // go and its delay in seconds; nothing when the group is already listed.
    static void AddGroupToDeferUnspawn(CLo *plo, float distance, float secondsDelay);
    // Takes the group out of the list; false when it was not listed.
    static bool RemoveGroupFromDefer(const CLo *plo);
    static bool FIsDeferred(const CLo *plo);
};
