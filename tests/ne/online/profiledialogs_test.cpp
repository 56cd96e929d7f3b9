#include "cpwebfake.h"
#include "tbpcfake.h"
#include "ne/input/usermgr.h"
#include "ne/natives/nativebodies.h"
#include "ne/online/friend.h"
#include "ne/online/invitedeny.h"
#include "ne/online/localusers.h"
#include "ne/online/tbpctypes.h"
#include "ne/online/tnwnet.h"
#include "ne/online/wqmgr.h"
#include "ne/online/wqwebrequest.h"
#include "ne/online/wqwebworker.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// What the fake SDK's dialog entry points were given.
struct SDialogCalls
{
    std::vector<SZqePlayerDialogParam> aparamPlayer;
    std::vector<SZqeFriendsListDialogParam> aparamFriends;
    int cInitialize = 0;
    int32_t result = 0;
};
SDialogCalls g_calls;

void FakeInitializePlayerDialogParam(SZqePlayerDialogParam *pparam)
{
    ++g_calls.cInitialize;
    pparam->abReserved[0] = 0x5a; // the SDK's defaults survive the program's fields
}

int32_t FakeLaunchPlayerDialog(const SZqePlayerDialogParam *pparam)
{
    g_calls.aparamPlayer.push_back(*pparam);
    return g_calls.result;
}

int32_t FakeLaunchFriendsListDialog(const SZqeFriendsListDialogParam *pparam)
{
    g_calls.aparamFriends.push_back(*pparam);
    return g_calls.result;
}

class PlatformDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_calls = SDialogCalls();
        PLocalUserIds()->Append(7);
        m_pfriend = new CFriend;
        TakeObjectRef(&m_pbasicFriend, m_pfriend);
        m_pfriend->m_accountId = 4242;
        m_wqmgr.m_platformState = PLATSTATEK_Online;
    }
    void TearDown() override
    {
        DropObjectRef(&m_pbasicFriend);
        PLocalUserIds()->Free();
        g_usermgr.m_bOverlay = 0;
        PTnwNet()->m_fAccountReady = false;
    }

    CWqMgr m_wqmgr;
    CFriend *m_pfriend = nullptr;
    CBasic *m_pbasicFriend = nullptr;
};

TEST_F(PlatformDialogs, WithoutTheSdkNothingOpens)
{
    EXPECT_EQ(ShowFriendsList(), kTbPcNotLoaded);
    m_wqmgr.OpenProfileDialog(m_pfriend, true);
    EXPECT_EQ(m_wqmgr.m_grfRequest & kgrfWqProfileDialog, 0u);
}

TEST_F(PlatformDialogs, FriendsListGoesToTheFirstLocalUser)
{
    CTbPcFake sdk({{TBPCENTRY_SystemServiceLaunchFriendsListDialog, PvEntry(&FakeLaunchFriendsListDialog)}});
    PLocalUserIds()->Append(9);
    EXPECT_EQ(ShowFriendsList(), 0);
    g_calls.result = -5;
    EXPECT_EQ(ShowFriendsList(), -5);
    ASSERT_EQ(g_calls.aparamFriends.size(), 2u);
    EXPECT_EQ(g_calls.aparamFriends[0].cb, 24u);
    EXPECT_EQ(g_calls.aparamFriends[0].reserved, 0u);
    EXPECT_EQ(g_calls.aparamFriends[0].idUser, 7);
}

// The script native opens the friends list only with a usable account.
TEST_F(PlatformDialogs, NativeOpensTheFriendsListWhenAccessible)
{
    CTbPcFake sdk({{TBPCENTRY_SystemServiceLaunchFriendsListDialog, PvEntry(&FakeLaunchFriendsListDialog)}});
    PTnwNet()->m_accessState = TNWACCESSK_AgeRestricted;
    NativeOpenFriendDialog(nullptr);
    EXPECT_TRUE(g_calls.aparamFriends.empty());
    PTnwNet()->m_accessState = TNWACCESSK_Accessible;
    NativeOpenFriendDialog(nullptr);
    EXPECT_EQ(g_calls.aparamFriends.size(), 1u);
    PTnwNet()->m_accessState = TNWACCESSK_Offline;
}

// One profile dialog at a time, signed in and for a record only; the flag stays while a
// platform overlay holds the input and goes in the first tick without one.
TEST_F(PlatformDialogs, ProfileDialogOpensOnceUntilTheOverlayIsGone)
{
    CTbPcFake sdk({{TBPCENTRY_SystemServiceInitializePlayerDialogParam, PvEntry(&FakeInitializePlayerDialogParam)},
                   {TBPCENTRY_SystemServiceLaunchPlayerDialog, PvEntry(&FakeLaunchPlayerDialog)}});
    m_wqmgr.OpenProfileDialog(nullptr, true);
    m_wqmgr.m_platformState = PLATSTATEK_WaitingForAccount;
    m_wqmgr.OpenProfileDialog(m_pfriend, true);
    EXPECT_TRUE(g_calls.aparamPlayer.empty());

    m_wqmgr.m_platformState = PLATSTATEK_Online;
    g_calls.result = -1;
    m_wqmgr.OpenProfileDialog(m_pfriend, false);
    EXPECT_EQ(m_wqmgr.m_grfRequest & kgrfWqProfileDialog, 0u);
    g_calls.result = 0;
    m_wqmgr.OpenProfileDialog(m_pfriend, true);
    EXPECT_NE(m_wqmgr.m_grfRequest & kgrfWqProfileDialog, 0u);
    m_wqmgr.OpenProfileDialog(m_pfriend, true); // one is open already
    ASSERT_EQ(g_calls.aparamPlayer.size(), 2u);
    EXPECT_EQ(g_calls.cInitialize, 2);
    const SZqePlayerDialogParam &paramBrief = g_calls.aparamPlayer[0];
    const SZqePlayerDialogParam &paramFull = g_calls.aparamPlayer[1];
    EXPECT_EQ(paramBrief.mode, kZqePlayerDialogModeBrief);
    EXPECT_EQ(paramFull.mode, kZqePlayerDialogModeFull);
    EXPECT_EQ(paramFull.idUser, 7);
    EXPECT_EQ(paramFull.accountTarget, 4242u);
    EXPECT_EQ(paramFull.abReserved[0], 0x5a);

    PTnwNet()->m_fAccountReady = true;
    g_usermgr.m_bOverlay = 1;
    m_wqmgr.Tick();
    EXPECT_NE(m_wqmgr.m_grfRequest & kgrfWqProfileDialog, 0u);
    g_usermgr.m_bOverlay = 0;
    m_wqmgr.Tick();
    EXPECT_EQ(m_wqmgr.m_grfRequest & kgrfWqProfileDialog, 0u);
}

struct SFound
{
    std::string strOnlineId;
    uint64_t accountId;
};
std::vector<SFound> g_afound;

void OnFound(const char *pszOnlineId, uint64_t accountId)
{
    g_afound.push_back({pszOnlineId, accountId});
}

CWqwebRequest *PEndedRequest(int32_t state, int32_t error, const char *pszBody)
{
    CWqwebRequest *preq = PWqwebWorker()->PNewRequest(kgroupWqwebUsers, CStr("/v1/users/1/profile"));
    CWqwebPageWriter writer;
    EXPECT_TRUE(writer.FWrite(pszBody, std::strlen(pszBody)));
    const uint64_t cb = writer.m_cb;
    preq->m_response.Attach(writer.PDetach(), cb, true);
    preq->m_error = error;
    preq->m_state = state;
    return preq;
}

// Ended requests are read and released whatever their answer; only a readable one is told, and
// a request still running stays followed.
TEST_F(PlatformDialogs, ProfileLookupsTellOnlyReadableAnswers)
{
    g_afound.clear();
    struct SCase
    {
        int32_t state;
        int32_t error;
        const char *pszBody;
    };
    const SCase acase[] = {
        {WQWEBSTATEK_Succeeded, 0, R"({"accountId":"42","onlineId":"Fifteen_chars__"})"},
        {WQWEBSTATEK_Failed, int32_t(0x80550001), R"({"accountId":"43","onlineId":"Failed"})"},
        {WQWEBSTATEK_Succeeded, 0, R"({"accountId":"44","onlineId":"Sixteen_chars___"})"},
        {WQWEBSTATEK_Succeeded, 0, R"({"accountId":"0","onlineId":"Zero"})"},
        {WQWEBSTATEK_Succeeded, 0, R"({"accountId":45,"onlineId":"Number"})"},
        {WQWEBSTATEK_Succeeded, 0, "not json"},
        {WQWEBSTATEK_Running, 0, R"({"accountId":"46","onlineId":"Later"})"},
        {WQWEBSTATEK_Succeeded, 0, R"({"accountId":"47","onlineId":"Last"})"},
    };
    for (const SCase &c : acase)
        m_wqmgr.AddProfileLookup(PEndedRequest(c.state, c.error, c.pszBody), &OnFound);
    m_wqmgr.ProcessProfileLookups();
    ASSERT_EQ(g_afound.size(), 2u);
    EXPECT_EQ(g_afound[0].strOnlineId, "Last"); // from the last entry to the first
    EXPECT_EQ(g_afound[0].accountId, 47u);
    EXPECT_EQ(g_afound[1].strOnlineId, "Fifteen_chars__");
    EXPECT_EQ(g_afound[1].accountId, 42u);
    ASSERT_EQ(m_wqmgr.m_aprofilelookup.size(), 1u);
    CWqwebRequest *preqRunning = m_wqmgr.m_aprofilelookup[0].preq;
    EXPECT_EQ(preqRunning->m_state, WQWEBSTATEK_Running);

    preqRunning->m_state = WQWEBSTATEK_Succeeded;
    m_wqmgr.ProcessProfileLookups();
    EXPECT_TRUE(m_wqmgr.m_aprofilelookup.empty());
    ASSERT_EQ(g_afound.size(), 3u);
    EXPECT_EQ(g_afound[2].strOnlineId, "Later");
    PWqwebWorker()->Reap();
}

} // namespace
