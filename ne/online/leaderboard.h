#pragma once

#include "ne/core/frameclock.h"

#include <cstdint>

// The co-op mode's weekly leaderboards on the console maker's network: the player's bests,
// their submission and the scripts' score queries. Main thread.
class CLeaderboardState
{
public:
    // Start-up phase 2: from "constructed" to "offline"; nothing when already offline.
    void Start();
    // Every frame from the main loop.
    void Tick();
    // A query in flight (state 3) or the second busy flag: a warp waits for it, then cancels.
    bool FQueryBusy() const { return m_state == kstateQuerying || m_fBusy2; }
    // While querying with a query id: the id becomes -1 and the query record is dropped.
    void CancelQuery();
    // A warp starts: in the co-op mode a pending query is forgotten; else a co-op mode warp
    // marks the boards' co-op flag.
    void NoteWarpMode(bool fCoopMode, bool fCoopWarp)
    {
        if (fCoopMode)
            m_fQueryPending = 0;
        else if (fCoopWarp)
            m_fCoopWarp = 1;
    }
    // The network manager's friends list changed (true); false leaves the mark.
    void SetFriendsDirty(bool f)
    {
        if (f)
            m_fFriendsDirty = true;
    }

    static constexpr int32_t kstateQuerying = 3;

    int32_t m_state = -1; // -1 constructed, 0 offline, 1 loading, 2 ready, 3 querying, 4 submitting
    int32_t m_stateTime = TICK_NEVER; // game tick when the state was entered
    int32_t m_idQuery = -1;
    uint8_t m_fBusy2 = 0;
    uint8_t m_fQueryPending = 0;
    uint8_t m_fCoopWarp = 0;
    void *m_pvQueryRecord = nullptr; // not owned
    bool m_fFriendsDirty = false;    // the friends list changed since the boards last read it
};

CLeaderboardState *PLeaderboardState();
extern CLeaderboardState g_leaderboardstate;
