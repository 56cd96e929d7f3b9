#pragma once

#include <cstdint>

// The leaderboard service's query as a warp sees it: state 2 while a query is in flight.
// Main thread.
class CLeaderboardMgr
{
public:
    static constexpr int32_t kstateQuerying = 2;

    bool FQueryBusy() const { return m_state == kstateQuerying || m_fBusy2; }
    // In state 2 with a query id: the id becomes -1 and the query record is dropped.
    void CancelQuery();

    int32_t m_state = 0;
    int32_t m_idQuery = -1;
    uint8_t m_fBusy2 = 0;
    void *m_pvQueryRecord = nullptr; // not owned
};

extern CLeaderboardMgr g_leaderboardmgr;
