#include "ne/core/frameclock.h"
#include "ne/online/leaderboard.h"

#include <gtest/gtest.h>

TEST(LeaderboardState, StartGoesOfflineOnceAndKeepsItsFirstTime)
{
    const int32_t tickSaved = g_frameclock.m_aclk[CLOCKK_Game].m_tick;
    CLeaderboardState leaderboards;
    g_frameclock.m_aclk[CLOCKK_Game].m_tick = 5000;
    leaderboards.Start();
    EXPECT_EQ(leaderboards.m_state, 0);
    EXPECT_EQ(leaderboards.m_stateTime, 5000);

    g_frameclock.m_aclk[CLOCKK_Game].m_tick = 9000;
    leaderboards.Start();
    leaderboards.Tick();
    EXPECT_EQ(leaderboards.m_state, 0);
    EXPECT_EQ(leaderboards.m_stateTime, 5000);
    g_frameclock.m_aclk[CLOCKK_Game].m_tick = tickSaved;
}
