#pragma once

#include "ne/mission/taskgraph.h"

#include <cstdint>

// Why a mission failed: the reason code, what failed it and where. Plain record.
struct SMissionFailInfo
{
    // Reason r and nothing else: no cast entry, component or task path.
    void Init(int32_t r);

    int32_t reason = 0;
    const void *pentryCast = nullptr; // the cast-list entry of the character whose death failed it
    uint64_t idComponent = ~0ull;     // the story component's definition name id, -1 none
    STaskPath path;                   // the task node it failed in
};

// Mission-failure requests of the frame. So far the least the world objects need: it keeps the
// first request until it is reset, and counts the requests. Main thread.
class CMissionFailureMgr
{
public:
    void RequestFail(const SMissionFailInfo &info);
    void Reset();

    bool m_fPending = false;
    SMissionFailInfo m_infoFirst;
    int32_t m_cRequest = 0;
};

extern CMissionFailureMgr g_missionfailuremgr;
