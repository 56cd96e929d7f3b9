#pragma once

#include <cstdint>

// The awareness manager: what the characters know of their targets, updated after the first
// frame-stage list, drafted and broadcast after the late lists, cleared when a world unloads
// and reset for the next one. Main thread.
class CAwarenessManager
{
public:
    static void Update() { ++s_cUpdate; }
    static void UpdateDraft() { ++s_cDraft; }
    static void BroadcastHeroState() { ++s_cBroadcast; }
    static void Clear() { s_cUpdate = s_cDraft = s_cBroadcast = 0; }
    static void ResetGlobals() { ++s_cReset; }

    static inline int32_t s_cUpdate = 0;    // frames updated since the last clear
    static inline int32_t s_cDraft = 0;     // drafts since the last clear
    static inline int32_t s_cBroadcast = 0; // broadcasts since the last clear
    static inline int32_t s_cReset = 0;     // load resets
};
