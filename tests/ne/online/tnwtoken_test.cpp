#include "ne/core/frameclock.h"
#include "ne/online/tnwnet.h"

#include <gtest/gtest.h>

// The token step of the platform network glue and its publication on the main thread.

namespace {

class TnwToken : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_usSaved = g_frameclock.m_usUtc;
        g_frameclock.m_usUtc = 1000;
        m_net.m_environmentCopy = 2; // replaced by every publication
    }
    void TearDown() override { g_frameclock.m_usUtc = m_usSaved; }

    CTnwNet m_net;
    int64_t m_usSaved = 0;
};

// The account is ready exactly when the last published step ran signed in; a step waits until
// its predecessor's result was taken, and runs again only after 600 seconds or a reset.
TEST_F(TnwToken, PublishedStepsSetAccountReady)
{
    m_net.m_workerState = TNWACCESSK_Accessible;
    m_net.m_fTokenDone = false;
    m_net.TokenStep();
    EXPECT_FALSE(m_net.m_fAccountReady); // not published before the main thread's tick
    m_net.m_workerState = TNWACCESSK_Offline;
    m_net.m_fTokenDone = false;
    m_net.TokenStep(); // the first result is still untaken: no step
    m_net.Update();
    EXPECT_TRUE(m_net.m_fAccountReady);
    EXPECT_TRUE(m_net.m_fUserProfilePending);
    EXPECT_EQ(m_net.m_environmentCopy, -1);
    EXPECT_EQ(m_net.m_tokenWord, CTnwNet::kwordFree);

    m_net.TokenStep(); // reset since: runs, signed out
    m_net.Update();
    EXPECT_FALSE(m_net.m_fAccountReady);
    EXPECT_FALSE(m_net.m_fUserProfilePending);

    // Done and not due: the signed-in state waits for the interval.
    m_net.m_workerState = TNWACCESSK_Accessible;
    g_frameclock.m_usUtc += 599999999;
    m_net.TokenStep();
    m_net.Update();
    EXPECT_FALSE(m_net.m_fAccountReady);
    g_frameclock.m_usUtc += 1;
    m_net.TokenStep();
    m_net.Update();
    EXPECT_TRUE(m_net.m_fAccountReady);
    m_net.Update(); // nothing new: stays
    EXPECT_TRUE(m_net.m_fAccountReady);
}

} // namespace
