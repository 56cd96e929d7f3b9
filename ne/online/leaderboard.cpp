#include "ne/online/leaderboard.h"

CLeaderboardState g_leaderboardstate;

CLeaderboardState *PLeaderboardState()
{
    return &g_leaderboardstate;
}

void CLeaderboardState::Start()
{
    if (m_state == 0)
        return;
    // No submit can be running yet: submitting needs the console maker's network.
    m_state = 0;
    m_stateTime = g_frameclock.m_aclk[CLOCKK_Game].m_tick;
}

void CLeaderboardState::Tick()
{
    // Stays offline: leaving needs the player signed in to the console maker's network and
    // its friends list, neither of which exists without the SDK; no job can be queued.
}

void CLeaderboardState::CancelQuery()
{
    if (m_state != kstateQuerying || m_idQuery == -1)
        return;
    m_idQuery = -1;
    m_pvQueryRecord = nullptr;
}
