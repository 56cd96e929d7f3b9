#include "ne/input/hapticsmgr.h"

#include <gtest/gtest.h>
#include <mutex>

namespace {

// What the haptics sink does at the end of its initialisation.
void SinkInitialised(CHapticsManager *pmgr, bool fActive)
{
    std::lock_guard<std::mutex> lock(pmgr->m_mutexFlags);
    pmgr->m_fUpdatePending = true;
    pmgr->m_fAudioHapticsActive = fActive;
}

TEST(HapticsManager, StartRaisesTheChangeFlagOnceAndLeavesThePadInfoInvalidWithoutAPad)
{
    CHapticsManager mgr;
    mgr.Start(0);
    EXPECT_EQ(mgr.m_mode, 0);
    EXPECT_FALSE(mgr.m_padinfo.m_fValid);
    EXPECT_EQ(mgr.m_fChanged.exchange(0), 1);
    EXPECT_EQ(mgr.m_fChanged.exchange(0), 0);
    EXPECT_FALSE(mgr.FIsActive());
    mgr.Refresh();
    EXPECT_EQ(mgr.m_fChanged.exchange(0), 1);
}

TEST(HapticsManager, ActiveFollowsTheSinkUntilTheNextRefreshAndModeOneIsAlwaysActive)
{
    CHapticsManager mgr;
    mgr.Start(0);
    SinkInitialised(&mgr, true);
    EXPECT_TRUE(mgr.FIsActive());
    mgr.Tick(); // takes the pending state; no pad to hand it to
    EXPECT_FALSE(mgr.m_fUpdatePending);
    EXPECT_TRUE(mgr.FIsActive());
    mgr.Refresh();
    EXPECT_FALSE(mgr.FIsActive());
    EXPECT_FALSE(mgr.m_fUpdatePending);

    CHapticsManager mgrAlways;
    mgrAlways.Start(1);
    EXPECT_TRUE(mgrAlways.FIsActive());
}

TEST(HapticsManager, OneGlobalManager)
{
    EXPECT_NE(PHapticsManager(), nullptr);
    EXPECT_EQ(PHapticsManager(), PHapticsManager());
}

} // namespace
