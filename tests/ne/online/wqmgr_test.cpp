#include "cpwebfake.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"
#include "ne/core/frameclock.h"
#include "ne/online/netconfig.h"
#include "ne/online/onlinestate.h"
#include "ne/online/wqmgr.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

int CountOf(const std::string &str, const std::string &strFind)
{
    int c = 0;
    for (size_t ich = str.find(strFind); ich != std::string::npos; ich = str.find(strFind, ich + 1))
        ++c;
    return c;
}

} // namespace

TEST(WqMgr, WithoutTheSdkStartUpLogsOnceAndKeepsWaitingForAnAccount)
{
    ASSERT_TRUE(qv::CreateServices());
    ASSERT_TRUE(qv::GetLog()->Open());
    const int32_t tickNow = g_frameclock.m_aclk[CLOCKK_Game].m_tick;

    const SWqOnlineState stateSaved = g_wqOnlineState;
    g_wqOnlineState.m_idx2 = 7;
    CWqMgr wqmgr;
    wqmgr.m_szPendingInvite[0] = 'x';
    wqmgr.InitSdk();
    // Start-up resets the online-state record's identifiers, and nothing makes it valid.
    EXPECT_EQ(g_wqOnlineState.m_id0, 0xff2d0427e5763632u);
    EXPECT_EQ(g_wqOnlineState.m_idx2, -1);
    EXPECT_FALSE(g_wqOnlineState.FIsValid());
    g_wqOnlineState = stateSaved;
    for (int i = 0; i < 3; ++i)
        wqmgr.Update();

    EXPECT_EQ(CountOf(qv::GetLog()->ReadTail(), "[ZQE] SDK is not detected"), 1);
    EXPECT_EQ(wqmgr.m_platformState, PLATSTATEK_WaitingForAccount);
    EXPECT_FALSE(wqmgr.m_fSdkReady);
    EXPECT_EQ(wqmgr.m_szPendingInvite[0], '\0');
    EXPECT_EQ(wqmgr.m_readyTime, tickNow + 420 * TICKS_PER_SECOND);
    wqmgr.Shutdown();
    qv::DestroyServices();
}

TEST(WqMgr, ReadyDelayComesFromTheOnlineConfiguration)
{
    CVariant varDelay;
    varDelay.AssignFloat(30.5f);
    SOnlineConfigData &data = PNetConfigManager()->m_asource[CFGDK_Latest].data;
    data.StoreValue(kkeyWqMgrReadyDelay, varDelay);
    const int32_t tickNow = g_frameclock.m_aclk[CLOCKK_Game].m_tick;

    const SWqOnlineState stateSaved = g_wqOnlineState; // start-up resets it
    CWqMgr wqmgr;
    wqmgr.InitSdk();
    g_wqOnlineState = stateSaved;
    EXPECT_EQ(wqmgr.m_readyTime, tickNow + 43920); // 30.5 s

    varDelay.AssignFloat(420.0f); // the built-in default again, for later tests
    data.StoreValue(kkeyWqMgrReadyDelay, varDelay);
}

TEST(WqMgr, LosingTheAccountForgetsThePlatformSessionAndItsBackOff)
{
    CWqMgr wqmgr;
    wqmgr.SetPlatformState(PLATSTATEK_Online);
    std::memcpy(wqmgr.m_szSessionId, "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0", kcchSessionId + 1);
    wqmgr.m_sessionPhase = SESSPHASEK_Owner;
    wqmgr.m_fOwnsSession = true;
    wqmgr.m_apsessKnown[0] = new CPlatformSession;
    wqmgr.m_csessKnown = 1;
    wqmgr.m_apsessSlot[0] = wqmgr.m_apsessKnown[0];
    wqmgr.m_retryLeave.count = 2;
    wqmgr.m_retryLeave.nextTime = 99;

    wqmgr.SetPlatformState(PLATSTATEK_WaitingForAccount);
    EXPECT_EQ(wqmgr.m_sessionPhase, SESSPHASEK_None);
    EXPECT_EQ(wqmgr.m_szSessionId[0], '\0');
    EXPECT_FALSE(wqmgr.m_fOwnsSession);
    EXPECT_EQ(wqmgr.m_csessKnown, 0);
    EXPECT_EQ(wqmgr.m_apsessSlot[0], nullptr);
    EXPECT_EQ(wqmgr.m_retryLeave.count, 0);
    EXPECT_EQ(wqmgr.m_retryLeave.nextTime, TICK_NEVER);
    EXPECT_TRUE(wqmgr.m_retryCreate.fAlwaysRetry);
    DropWqwebCalls(&wqmgr);
}
