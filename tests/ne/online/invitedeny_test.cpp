#include "cpwebfake.h"
#include "ne/coop/clientnamecomp.h"
#include "ne/coop/coopmode.h"
#include "ne/coop/netsession.h"
#include "ne/online/friend.h"
#include "ne/online/invitedeny.h"
#include "ne/online/netconfig.h"
#include "ne/online/tnwnet.h"
#include "ne/online/wqmgr.h"
#include "ne/online/wqwebworker.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Everything in place for inviting: a manager at the pre-lobby with valid mission info, signed
// in, owner of a platform session whose leader is known, a usable shared configuration and one
// other member. Each case breaks one condition.
class OnlinePlayState : public ::testing::Test
{
public:
    void SetUp() override
    {
        m_coopmodeSaved = g_coopmode;
        g_coopmode.fManager = true;
        g_coopmode.fMissionInfoValid = true;
        g_coopmode.fAtPreLobby = true;
        g_pCoopObject = &m_coopobj;
        m_coopobj.team = 1;
        PTnwNet()->m_accessState = TNWACCESSK_Accessible;
        m_wqmgr.m_platformState = PLATSTATEK_Online;
        m_wqmgr.m_sessionPhase = SESSPHASEK_Owner;
        m_sess.leader.id.platk = kplatkSteam;
        m_sess.leader.id.abAccountId[0] = 5;
        m_sess.leader.accountId = 9;
        g_netsession.m_stateConnection = 3;
        m_wqmgr.m_apsessSlot[g_netsession.LocalSlot()] = &m_sess;
        g_netsession.m_slotIndex = 1;
        PNetConfigManager()->m_asource[CFGDK_Shared].data.loaded = true;
        g_netsession.m_amemberrec = {{100, 1}};
    }
    void TearDown() override
    {
        g_coopmode = m_coopmodeSaved;
        g_pCoopObject = nullptr;
        *PTnwNet() = CTnwNet();
        g_netsession.m_slotIndex = 0;
        g_netsession.m_amemberrec.clear();
        g_tickJoinHoldOff = TICK_NEVER;
        g_wqwebworker.m_nextSendTime = TICK_NEVER;
        PNetConfigManager()->m_asource[CFGDK_Shared].data.loaded = false;
        m_wqmgr.m_apsessSlot[0] = nullptr;
    }

    SCoopModeState m_coopmodeSaved;
    SCoopObject m_coopobj;
    CPlatformSession m_sess;
    CWqMgr m_wqmgr;
};

TEST_F(OnlinePlayState, FirstFailingConditionGivesTheCode)
{
    struct SCase
    {
        const char *pszName;
        void (*pfnBreak)(OnlinePlayState *pfix);
        int32_t code;
    };
    const SCase acase[] = {
        {"allowed", [](OnlinePlayState *) {}, kInvdenyAllowed},
        {"no manager", [](OnlinePlayState *) { g_coopmode.fManager = false; }, kInvdenyNoCoopMode},
        {"mission info invalid", [](OnlinePlayState *) { g_coopmode.fMissionInfoValid = false; },
         kInvdenyNoCoopMode},
        {"no co-op object", [](OnlinePlayState *) { g_pCoopObject = nullptr; }, kInvdenyNoCoopMode},
        {"age restricted before signed out",
         [](OnlinePlayState *pfix) {
             PTnwNet()->m_accessState = TNWACCESSK_AgeRestricted;
             pfix->m_wqmgr.m_platformState = PLATSTATEK_WaitingForAccount;
         },
         kInvdenyAgeRestricted},
        {"signed out",
         [](OnlinePlayState *pfix) { pfix->m_wqmgr.m_platformState = PLATSTATEK_WaitingForAccount; },
         kInvdenySignedOut},
        {"creating the session",
         [](OnlinePlayState *pfix) { pfix->m_wqmgr.m_sessionPhase = SESSPHASEK_Creating; },
         kInvdenyNoSession},
        {"member", [](OnlinePlayState *pfix) { pfix->m_wqmgr.m_sessionPhase = SESSPHASEK_Member; },
         kInvdenyAllowed},
        {"mission under way", [](OnlinePlayState *) { g_coopmode.fAtPreLobby = false; }, kInvdenyInProgress},
        {"join in progress allowed",
         [](OnlinePlayState *) {
             g_coopmode.fAtPreLobby = false;
             g_coopmode.fAllowJoinInProgress = true;
             g_tickJoinHoldOff = g_frameclock.m_aclk[CLOCKK_Game].m_tick + 1; // only counts at the pre-lobby
         },
         kInvdenyAllowed},
        {"join held off",
         [](OnlinePlayState *) { g_tickJoinHoldOff = g_frameclock.m_aclk[CLOCKK_Game].m_tick + 1; },
         kInvdenyBusy},
        {"hold-off passed",
         [](OnlinePlayState *) { g_tickJoinHoldOff = g_frameclock.m_aclk[CLOCKK_Game].m_tick; },
         kInvdenyAllowed},
        {"leader check running", [](OnlinePlayState *pfix) { pfix->m_wqmgr.m_sessioncheck.Start(0); },
         kInvdenyLeaderUnknown},
        {"no local session record", [](OnlinePlayState *pfix) { pfix->m_wqmgr.m_apsessSlot[0] = nullptr; },
         kInvdenyLeaderUnknown},
        {"leader unknown", [](OnlinePlayState *pfix) { pfix->m_sess.leader = SSessionMember::None(); },
         kInvdenyLeaderUnknown},
        {"leader without account", [](OnlinePlayState *pfix) { pfix->m_sess.leader.accountId = 0; },
         kInvdenyLeaderUnknown},
        {"configuration unusable", [](OnlinePlayState *) { g_netsession.m_slotIndex = 0; },
         kInvdenyConfigUnusable},
        {"mode closed", [](OnlinePlayState *) { g_coopmode.modeStateReplicated = 6; }, kInvdenyModeClosed},
        {"full",
         [](OnlinePlayState *) {
             g_netsession.m_amemberrec = {{1, 0}, {2, 0}, {3, 0}};
         },
         kInvdenyFull},
        {"invitation in flight", [](OnlinePlayState *pfix) { pfix->m_wqmgr.m_grfRequest = kgrfWqInvite; },
         kInvdenyInviteInFlight},
        {"web API waiting to retry",
         [](OnlinePlayState *) {
             g_wqwebworker.m_nextSendTime = g_frameclock.m_aclk[CLOCKK_Game].m_tick + 1;
         },
         kInvdenyRetryLater},
        {"team fight, team taken",
         [](OnlinePlayState *) {
             g_coopmode.sgwmsnk = kSgwmsnkTeamfight;
             g_netsession.m_amemberrec = {{1, 1}, {2, 1}};
         },
         kInvdenyTeamTaken},
        {"team fight, other team",
         [](OnlinePlayState *) {
             g_coopmode.sgwmsnk = kSgwmsnkTeamfight;
             g_netsession.m_amemberrec = {{1, 1}, {2, 0}};
         },
         kInvdenyAllowed},
    };
    for (const SCase &c : acase) {
        TearDown();
        SetUp();
        c.pfnBreak(this);
        int32_t code = 99;
        EXPECT_EQ(GetOnlinePlayState(&m_wqmgr, &code), c.code == kInvdenyAllowed) << c.pszName;
        EXPECT_EQ(code, c.code) << c.pszName;
        m_wqmgr.m_sessioncheck.Reset();
        m_wqmgr.m_grfRequest = 0;
    }
    EXPECT_TRUE(GetOnlinePlayState(&m_wqmgr, nullptr));
}

// The friend's own refusals come first: a friend already in the session is refused as such
// even while the session is full, and a friend past its cool-down gets the general answer.
class FriendInvites : public OnlinePlayState
{
public:
    void SetUp() override
    {
        OnlinePlayState::SetUp();
        m_pfriend = new CFriend;
        TakeObjectRef(&m_pbasicFriend, m_pfriend);
        m_pfriend->m_accountId = 555;
        std::copy_n("aaaaaaaa-0000-0000-0000-000000000000", kcchSessionId + 1, m_wqmgr.m_szSessionId);
    }
    void TearDown() override
    {
        DropCpWebCalls(&m_wqmgr);
        DropObjectRef(&m_pbasicFriend);
        OnlinePlayState::TearDown();
    }
    static int32_t TickNow() { return g_frameclock.m_aclk[CLOCKK_Game].m_tick; }

    CFriend *m_pfriend = nullptr;
    CBasic *m_pbasicFriend = nullptr;
};

TEST_F(FriendInvites, FriendRefusalsPrecedeTheSessionsAnswer)
{
    struct SCase
    {
        const char *pszName;
        void (*pfnSet)(FriendInvites *pfix);
        int32_t code;
    };
    const SCase acase[] = {
        {"allowed", [](FriendInvites *) {}, kInvdenyAllowed},
        {"invited 5 s ago",
         [](FriendInvites *pfix) { pfix->m_pfriend->m_inviteTime = TickNow() + 15 * TICKS_PER_SECOND; },
         kInvdenyFriendCooldown},
        {"cool-down ends now", [](FriendInvites *pfix) { pfix->m_pfriend->m_inviteTime = TickNow(); },
         kInvdenyAllowed},
        {"cool-down over, signed out",
         [](FriendInvites *pfix) {
             pfix->m_pfriend->m_inviteTime = TickNow() - 1;
             pfix->m_wqmgr.m_platformState = PLATSTATEK_WaitingForAccount;
         },
         kInvdenySignedOut},
        {"in the session while full",
         [](FriendInvites *) { g_netsession.m_amemberrec = {{1, 0}, {555, 0}, {3, 0}}; },
         kInvdenyFriendInSession},
        {"no manager", [](FriendInvites *) { g_coopmode.fManager = false; }, kInvdenyNoCoopMode},
        {"session full", [](FriendInvites *) { g_netsession.m_amemberrec = {{1, 0}, {2, 0}, {3, 0}}; },
         kInvdenyFull},
    };
    for (const SCase &c : acase) {
        TearDown();
        SetUp();
        c.pfnSet(this);
        int32_t code = 99;
        EXPECT_EQ(GetFriendInviteDeny(&m_wqmgr, m_pfriend, &code), c.code == kInvdenyAllowed) << c.pszName;
        EXPECT_EQ(code, c.code) << c.pszName;
    }
    int32_t code = 99;
    EXPECT_FALSE(GetFriendInviteDeny(&m_wqmgr, nullptr, &code));
    EXPECT_EQ(code, kInvdenyNoFriend);
}

// In a team fight over an active co-op link, the friend must be in the platform session the
// co-op mode pairs with the local player's identity; offline, the local identity is none.
TEST_F(FriendInvites, TeamFightRefusesAFriendOfAnotherPlatformSession)
{
    auto idSteam = [](uint8_t b) {
        SPlatformId id = SPlatformId::None();
        id.platk = kplatkSteam;
        std::fill(std::begin(id.abAccountId), std::end(id.abAccountId), 0);
        id.abAccountId[0] = b;
        return id;
    };
    struct SCase
    {
        const char *pszName;
        int32_t linkState;
        int32_t sgwmsnk;
        int32_t accessState;
        uint8_t bFriendSession;
        int32_t code;
    };
    const SCase acase[] = {
        {"same session", 1, kSgwmsnkTeamfight, TNWACCESSK_Accessible, 7, kInvdenyAllowed},
        {"other session", 2, kSgwmsnkTeamfight, TNWACCESSK_Accessible, 8, kInvdenyFriendOtherSession},
        {"link inactive", 3, kSgwmsnkTeamfight, TNWACCESSK_Accessible, 8, kInvdenyAllowed},
        {"not a team fight", 1, 2, TNWACCESSK_Accessible, 8, kInvdenyAllowed},
        {"offline: no pair for the empty identity", 1, kSgwmsnkTeamfight, TNWACCESSK_Error, 7,
         kInvdenyFriendOtherSession},
    };
    for (const SCase &c : acase) {
        TearDown();
        SetUp();
        PTnwNet()->m_identity = idSteam(1);
        PTnwNet()->m_accessState = c.accessState;
        g_coopmode.sgwmsnk = c.sgwmsnk;
        g_coopmode.asessid[0] = {idSteam(1), idSteam(7)};
        g_coopmode.csessid = 1;
        g_netsession.m_coopLinkState = c.linkState;
        m_pfriend->m_id = idSteam(c.bFriendSession);
        int32_t code = 99;
        GetFriendInviteDeny(&m_wqmgr, m_pfriend, &code);
        EXPECT_EQ(code, c.code) << c.pszName;
    }
    g_netsession.m_coopLinkState = 0;
}

TEST_F(FriendInvites, InvitationIsSentOnceAndStartsTheCooldown)
{
    CFriend *pfriendOther = new CFriend;
    CBasic *pbasicOther = nullptr;
    TakeObjectRef(&pbasicOther, pfriendOther);
    pfriendOther->m_accountId = 556;

    ASSERT_TRUE(TryInviteFriend(&m_wqmgr, m_pfriend));
    ASSERT_NE(m_wqmgr.m_preqInvite, nullptr);
    EXPECT_EQ(m_wqmgr.m_preqInvite->m_tag, 555u);
    EXPECT_EQ(m_wqmgr.m_preqInvite->m_stage, CPSTAGEK_Queued);
    EXPECT_NE(m_wqmgr.m_grfRequest & kgrfWqInvite, 0u);
    EXPECT_EQ(m_pfriend->m_inviteTime, TickNow() + 20 * TICKS_PER_SECOND);

    // A second invitation in the same frame is refused and leaves its friend as it was.
    CCpWebRequest *preqFirst = m_wqmgr.m_preqInvite;
    int32_t code = 99;
    EXPECT_FALSE(GetFriendInviteDeny(&m_wqmgr, pfriendOther, &code));
    EXPECT_EQ(code, kInvdenyInviteInFlight);
    EXPECT_FALSE(TryInviteFriend(&m_wqmgr, pfriendOther));
    EXPECT_EQ(m_wqmgr.m_preqInvite, preqFirst);
    EXPECT_EQ(pfriendOther->m_inviteTime, TICK_NEVER);
    DropObjectRef(&pbasicOther);
}

TEST_F(FriendInvites, ResultTellsTheLocalMemberOnlyOnSuccess)
{
    CClientNameSnapshotComp nodeLocal(0);
    PTnwNet()->m_fAccountReady = true;
    // The ticks run without a platform session phase, so that only the invitation moves.
    auto tick = [this] {
        m_wqmgr.m_sessionPhase = SESSPHASEK_None;
        m_wqmgr.Tick();
        m_wqmgr.m_sessionPhase = SESSPHASEK_Owner;
    };

    ASSERT_TRUE(TryInviteFriend(&m_wqmgr, m_pfriend));
    g_cpwebmgr.m_cQueue = 0; // answered here instead of by the service
    g_cpwebmgr.m_apreqQueue[0] = nullptr;
    Answer(m_wqmgr.m_preqInvite, 500, "");
    tick();
    EXPECT_EQ(m_wqmgr.m_grfRequest & kgrfWqInvite, 0u);
    EXPECT_EQ(m_wqmgr.m_preqInvite, nullptr);
    EXPECT_EQ(nodeLocal.m_aaccountInvited[0], 0u);

    m_pfriend->m_inviteTime = TICK_NEVER;
    ASSERT_TRUE(TryInviteFriend(&m_wqmgr, m_pfriend));
    CCpWebRequest *preq = m_wqmgr.m_preqInvite;
    g_cpwebmgr.m_cQueue = 0;
    g_cpwebmgr.m_iQueueHead = 0;
    for (CCpWebRequest *&preqQueued : g_cpwebmgr.m_apreqQueue)
        preqQueued = nullptr;
    preq->m_stage = CPSTAGEK_Sent; // still busy: the result waits
    tick();
    EXPECT_EQ(m_wqmgr.m_preqInvite, preq);
    Answer(preq, 201, "{}");
    tick();
    EXPECT_EQ(m_wqmgr.m_preqInvite, nullptr);
    EXPECT_EQ(m_wqmgr.m_grfRequest & kgrfWqInvite, 0u);
    EXPECT_EQ(nodeLocal.m_aaccountInvited[0], 555u);
}

TEST(InvitedAccounts, RingKeepsTheLatestSixteen)
{
    CClientNameSnapshotComp node(7);
    for (uint64_t account = 1; account <= kcInvitedAccount + 2; ++account)
        node.AddInvitedAccount(account);
    EXPECT_EQ(node.m_aaccountInvited[0], uint64_t(kcInvitedAccount + 1));
    EXPECT_EQ(node.m_aaccountInvited[1], uint64_t(kcInvitedAccount + 2));
    EXPECT_EQ(node.m_aaccountInvited[2], 3u);
}

} // namespace
