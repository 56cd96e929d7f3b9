#include "ne/online/netstate.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

struct SHeard
{
    int cCall = 0;
    int cUp = 0;
};

void OnStateChanged(bool fUp, void *pvContext)
{
    auto *pheard = static_cast<SHeard *>(pvContext);
    ++pheard->cCall;
    pheard->cUp += fUp ? 1 : 0;
}

} // namespace

TEST(NetworkState, ManyThreadsAskingAtOnceStartTheSocketsOnce)
{
    CNetworkState netstate;
    SHeard heard;
    ASSERT_TRUE(netstate.Add(OnStateChanged, &heard));
    EXPECT_EQ(heard.cCall, 0); // nothing to hear before the first start request
    EXPECT_EQ(netstate.State(), kNetStateNotStarted);

    std::vector<std::thread> vthread;
    for (int i = 0; i < 8; ++i)
        vthread.emplace_back([&netstate] { netstate.StartWinsock(); });
    for (std::thread &thread : vthread)
        thread.join();
    netstate.StartWinsock();

    EXPECT_TRUE(netstate.FUp());
    EXPECT_EQ(heard.cCall, 1);
    EXPECT_EQ(heard.cUp, 1);
}

TEST(NetworkState, FailedStartIsNotRetried)
{
    CNetworkState netstate;
    netstate.SetState(kNetStateFailed);
    netstate.StartWinsock();
    EXPECT_EQ(netstate.State(), kNetStateFailed);
    EXPECT_FALSE(netstate.FUp());
}

TEST(NetworkState, LateListenerHearsAtOnceAndTheSeventeenthIsRefused)
{
    CNetworkState netstate;
    netstate.StartWinsock();
    SHeard aheard[CCallbackList16::s_cListenerMax + 1];
    for (int i = 0; i < CCallbackList16::s_cListenerMax; ++i) {
        ASSERT_TRUE(netstate.Add(OnStateChanged, &aheard[i]));
        EXPECT_EQ(aheard[i].cUp, 1) << i;
    }
    EXPECT_FALSE(netstate.Add(OnStateChanged, &aheard[CCallbackList16::s_cListenerMax]));
    EXPECT_EQ(aheard[CCallbackList16::s_cListenerMax].cCall, 0);

    // A change reaches every registered listener; setting the same state again reaches none.
    netstate.SetState(kNetStateFailed);
    netstate.SetState(kNetStateFailed);
    for (int i = 0; i < CCallbackList16::s_cListenerMax; ++i)
        EXPECT_EQ(aheard[i].cCall, 2) << i;
}

TEST(NetworkState, ProgramStartRequestBringsTheOneStateUp)
{
    PNetworkState()->SetSocketsEnabled(true);
    StartWinsock();
    StartWinsock();
    EXPECT_TRUE(PNetworkState()->FUp());
    EXPECT_TRUE(PNetworkState()->FSocketsEnabled());
}
