#pragma once

#include <cstdint>

struct STaskNode;

// The mission the player touched last and when. Main thread.
struct SRecentMission
{
    int32_t m_tick = int32_t(0x80000000u); // clock 2
    const STaskNode *m_pnode = nullptr;
    const STaskNode *m_pnodeOverride = nullptr;
    int32_t m_tickStampA = -14400;
    int32_t m_tickStampB = -14400;

    // No mission: time 0x80000000, nodes null, stamps never.
    void Reset();
};

extern SRecentMission g_recentmission;
