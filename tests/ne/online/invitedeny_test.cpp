#include "ne/coop/coopmode.h"
#include "ne/coop/netsession.h"
#include "ne/online/invitedeny.h"
#include "ne/online/netconfig.h"
#include "ne/online/tnwnet.h"
#include "ne/online/wqmgr.h"
#include "ne/online/wqwebworker.h"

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

} // namespace
