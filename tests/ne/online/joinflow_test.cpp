#include "cpwebfake.h"
#include "ne/coop/coopmode.h"
#include "ne/coop/netsession.h"
#include "ne/core/base64.h"
#include "ne/core/hashname.h"
#include "ne/object/dict.h"
#include "ne/online/matchmaker.h"
#include "ne/online/systemdialog.h"
#include "ne/online/tnwnet.h"
#include "ne/online/wqmgr.h"
#include "ne/profile/playerprofile.h"
#include "ne/profile/profiledata.h"
#include "ne/script/signallistener.h"
#include "ne/script/splicetype.h"
#include "ne/script/variant.h"
#include "ne/world/gamemode.h"
#include "ne/world/warprequest.h"
#include "ne/world/worldmgr.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

constexpr int32_t kSignalPlatformInviteReceived = 261;
constexpr uint64_t kHashTraining = 0x3654F4D5FBD66BC4;
constexpr char kszInvite[kcchSessionId + 1] = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
constexpr char kszOther[kcchSessionId + 1] = "11111111-2222-3333-4444-555555555555";

class CInviteSignals final : public CSignalListener
{
public:
    void OnSignal(int32_t, CSignalArgs *) override { ++m_c; }
    int m_c = 0;
};

// The co-op session idle as its own host, signed out, no game state; put back after each test.
class JoinFlow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_tickSaved = Tick();
        m_gamestateLive = g_gamestate.m_fLive;
        std::memcpy(m_afUnlock, Unlocks(), sizeof(m_afUnlock));
        Reset();
    }
    void TearDown() override
    {
        DropCpWebCalls(&m_wqmgr);
        DrainDialogs();
        DrainWarps();
        Reset();
        Tick() = m_tickSaved;
        g_gamestate.m_fLive = m_gamestateLive;
        std::memcpy(Unlocks(), m_afUnlock, sizeof(m_afUnlock));
    }
    static void Reset()
    {
        *PTnwNet() = CTnwNet();
        CNetSession &session = g_netsession;
        session.m_stateConnection = 3;
        session.m_stateJoinHandshake = 2;
        session.m_pendingSwitch = -1;
        session.m_pszDisconnectReason = nullptr;
        session.m_memberHost = SSessionMember::None();
        g_matchmaker.m_tickJoinCooldown = TICK_NEVER;
        g_matchmaker.m_phase = -1;
        g_gamestate.m_fLive = 0;
        std::memset(Unlocks(), 0, sizeof(g_gamestate.m_dataLive.m_sagewind.m_afSagewindA));
        for (CHashMap &map : g_gamestate.m_dataLive.m_sagewind.m_ampBestByLdk)
            UpsertMap(&map, kHashTraining, 0);
    }
    // The co-op training counted in one difficulty row: a returning co-op player.
    static void CountTraining()
    {
        UpsertMap(&g_gamestate.m_dataLive.m_sagewind.m_ampBestByLdk[3], kHashTraining, 1);
    }
    static int32_t &Tick() { return g_frameclock.m_aclk[CLOCKK_Game].m_tick; }
    static uint8_t *Unlocks() { return g_gamestate.m_dataLive.m_sagewind.m_afSagewindA; }
    // The dialogs waiting, emptied.
    static int DrainDialogs()
    {
        const int c = PSystemDialogQueue()->m_cDialog;
        PSystemDialogQueue()->Update();
        return c;
    }
    // Warps the flow asked for, carried out.
    static void DrainWarps()
    {
        for (int i = 0; i < 1000 && !g_worldmgr.m_apwproc.FEmpty(); ++i)
            g_worldmgr.UpdateProcessQueue();
        ASSERT_TRUE(g_worldmgr.m_apwproc.FEmpty());
    }
    // A leader record the look-up would fill.
    static SSessionMember Leader()
    {
        SSessionMember leader = SSessionMember::None();
        leader.id.platk = kplatkSteam;
        leader.id.abAccountId[0] = 42;
        leader.accountId = 900;
        return leader;
    }

    CWqMgr m_wqmgr;
    int32_t m_tickSaved = 0;
    uint8_t m_gamestateLive = 0;
    uint8_t m_afUnlock[sizeof(SSagewindProgress::m_afSagewindA)] = {};
};

TEST_F(JoinFlow, InviteWhileSignedOutWaitsAsPendingAndIsAnnouncedOnce)
{
    CInviteSignals signals;
    signals.Subscribe(kSignalPlatformInviteReceived);
    m_wqmgr.HandleSagewindInvite(kszInvite);
    EXPECT_EQ(signals.m_c, 1);
    EXPECT_EQ(m_wqmgr.m_pendingInviteState, 1);
    EXPECT_STREQ(m_wqmgr.m_szPendingInvite, kszInvite);
    EXPECT_EQ(m_wqmgr.m_joinState, JOINSTATEK_Idle);
    EXPECT_EQ(DrainDialogs(), 0);

    // Once signed in the pending invitation is joined and forgotten.
    PTnwNet()->m_accessState = TNWACCESSK_Accessible;
    m_wqmgr.JoinPendingInvite();
    EXPECT_EQ(m_wqmgr.m_sessionPhase, SESSPHASEK_JoiningInvite);
    EXPECT_STREQ(m_wqmgr.m_szJoinTarget, kszInvite);
    EXPECT_EQ(m_wqmgr.m_szPendingInvite[0], '\0');
    EXPECT_EQ(m_wqmgr.m_pendingInviteState, 0);
    EXPECT_EQ(signals.m_c, 1);
}

TEST_F(JoinFlow, SignedInInviteWaitsForThePlatformAndGivesUpAfterTenSeconds)
{
    PTnwNet()->m_accessState = TNWACCESSK_Accessible;
    const int32_t cDisconnect = g_netsession.m_cDisconnectAll;
    Tick() = 5000;
    m_wqmgr.HandleSagewindInvite(kszInvite);
    EXPECT_EQ(m_wqmgr.m_sessionPhase, SESSPHASEK_JoiningInvite);
    EXPECT_EQ(m_wqmgr.m_joinState, JOINSTATEK_WaitSignIn); // no platform account without the SDK
    EXPECT_TRUE(m_wqmgr.m_fJoinByInvite);
    EXPECT_STREQ(m_wqmgr.m_szJoinTarget, kszInvite);
    EXPECT_EQ(g_netsession.m_cDisconnectAll, cDisconnect + 1);
    EXPECT_STREQ(g_netsession.m_pszDisconnectReason, "JoiningInvite");
    EXPECT_EQ(m_wqmgr.m_afterjoink, AFTERJOINK_SagewindReturning);
    EXPECT_EQ(m_wqmgr.m_pendingInviteState, 0);

    Tick() = 5000 + 10 * TICKS_PER_SECOND;
    m_wqmgr.Update();
    EXPECT_EQ(m_wqmgr.m_joinState, JOINSTATEK_WaitSignIn);
    EXPECT_EQ(DrainDialogs(), 0);
    Tick() += 1;
    m_wqmgr.Update();
    // The failure is shown once; the co-op session is its own host, so the flow ends at once.
    EXPECT_EQ(DrainDialogs(), 1);
    EXPECT_EQ(m_wqmgr.m_joinState, JOINSTATEK_Idle);
    EXPECT_EQ(m_wqmgr.m_sessionPhase, SESSPHASEK_None);
    EXPECT_EQ(m_wqmgr.m_failReason, kFailReasonNone);
    EXPECT_EQ(m_wqmgr.m_szJoinTarget[0], '\0');
}

TEST_F(JoinFlow, FailedInviteWarpsBackToTheWorldTheGameWouldReturnTo)
{
    g_worldmgr.m_strStoredSprig = CStr("dlc.sprig");
    g_worldmgr.m_strStoredWorld = CStr("east");
    PTnwNet()->m_accessState = TNWACCESSK_Accessible;
    m_wqmgr.HandleSagewindInvite(kszInvite);
    EXPECT_EQ(m_wqmgr.m_afterjoink, AFTERJOINK_Warp);
    Tick() += 10 * TICKS_PER_SECOND + 1;
    m_wqmgr.JoinStep();
    EXPECT_EQ(m_wqmgr.m_joinState, JOINSTATEK_Idle);
    ASSERT_EQ(g_worldmgr.m_apwproc.C(), 1);
    const CWarpRequest *pwarp = dynamic_cast<const CWarpRequest *>(g_worldmgr.m_apwproc[0]);
    ASSERT_NE(pwarp, nullptr);
    EXPECT_STREQ(pwarp->m_params.strSprigName.Psz(), "dlc.sprig");
    EXPECT_STREQ(pwarp->m_params.strWorldName.Psz(), "east");
    EXPECT_EQ(pwarp->m_grf, 0x1u);

    g_worldmgr.m_strStoredSprig = CStr();
    g_worldmgr.m_strStoredWorld = CStr();
    for (int i = 0; i < 1000 && !g_worldmgr.m_apwproc.FEmpty(); ++i)
        g_worldmgr.UpdateProcessQueue();
    EXPECT_TRUE(g_worldmgr.m_apwproc.FEmpty());
}

TEST_F(JoinFlow, AFailedJoinSendsThePlayerIntoTheCoopModeByItsProgress)
{
    struct SCase
    {
        int32_t afterjoink;
        uint64_t hashMission; // the warp's first task path
        uint32_t grf;         // beyond the co-op warp's own flags
    };
    for (const SCase &c : {SCase{AFTERJOINK_SagewindReturning, 0x1085e9f04a374f5d, 0},
                           SCase{AFTERJOINK_SagewindFirst, 0x3654F4D5FBD66BC4, 0x100}}) {
        SCOPED_TRACE(c.afterjoink);
        m_wqmgr.m_afterjoink = c.afterjoink;
        m_wqmgr.m_joinState = JOINSTATEK_Failed;
        m_wqmgr.JoinStep();
        EXPECT_EQ(m_wqmgr.m_joinState, JOINSTATEK_Idle);
        ASSERT_EQ(g_worldmgr.m_apwproc.C(), 1);
        const CWarpRequest *pwarp = dynamic_cast<const CWarpRequest *>(g_worldmgr.m_apwproc[0]);
        ASSERT_NE(pwarp, nullptr);
        EXPECT_TRUE(pwarp->m_params.FHasTaskPathStartingWith(c.hashMission));
        EXPECT_EQ(pwarp->m_grf & 0x100, c.grf);
        DrainWarps();
    }
}

TEST_F(JoinFlow, PendingInviteIsJoinedOnceThePlayerHostsTheCoopMode)
{
    const uint8_t gamemodeSaved = g_gamemodeCurrent;
    m_wqmgr.HandleSagewindInvite(kszInvite); // signed out: kept
    PTnwNet()->m_fAccountReady = true;
    m_wqmgr.m_platformState = PLATSTATEK_WaitingForAccount;
    m_wqmgr.Update();
    // Online, but not in the co-op mode: the invitation still waits.
    EXPECT_EQ(m_wqmgr.m_platformState, PLATSTATEK_Online);
    EXPECT_EQ(m_wqmgr.m_sessionPhase, SESSPHASEK_None);
    EXPECT_EQ(m_wqmgr.m_pendingInviteState, 1);

    g_gamemodeCurrent = kGamemodeSagewind;
    m_wqmgr.Update();
    EXPECT_EQ(m_wqmgr.m_sessionPhase, SESSPHASEK_JoiningInvite);
    EXPECT_STREQ(m_wqmgr.m_szJoinTarget, kszInvite);
    EXPECT_EQ(m_wqmgr.m_joinState, JOINSTATEK_CheckModeState);
    EXPECT_EQ(m_wqmgr.m_pendingInviteState, 0);
    EXPECT_EQ(m_wqmgr.m_szPendingInvite[0], '\0');

    // Without an invitation a host goes on to create its own platform session.
    CWqMgr wqmgr;
    wqmgr.m_platformState = PLATSTATEK_Online;
    wqmgr.Update();
    EXPECT_EQ(wqmgr.m_sessionPhase, SESSPHASEK_Creating);

    // Losing the account forgets it all.
    PTnwNet()->m_fAccountReady = false;
    wqmgr.Update();
    EXPECT_EQ(wqmgr.m_platformState, PLATSTATEK_WaitingForAccount);
    EXPECT_EQ(wqmgr.m_sessionPhase, SESSPHASEK_None);
    g_gamemodeCurrent = gamemodeSaved;
}

TEST_F(JoinFlow, PlayerWhoLeftTheCoopModeLeavesThePlatformSession)
{
    const CStr strWorldSaved = g_worldmgr.m_recWorld.strName;
    PTnwNet()->m_fAccountReady = true;
    for (int32_t phase : {SESSPHASEK_Member, SESSPHASEK_Owner}) {
        CWqMgr wqmgr;
        wqmgr.m_platformState = PLATSTATEK_Online;
        wqmgr.m_sessionPhase = phase;
        g_worldmgr.m_recWorld.strName = CStr();
        wqmgr.Update();
        // A member stays until a world is loaded; an owner leaves at once.
        EXPECT_EQ(wqmgr.m_sessionPhase, phase == SESSPHASEK_Member ? phase : SESSPHASEK_Leaving);
        g_worldmgr.m_recWorld.strName = CStr("east");
        wqmgr.Update();
        EXPECT_EQ(wqmgr.m_sessionPhase, SESSPHASEK_Leaving) << phase;
    }
    g_worldmgr.m_recWorld.strName = strWorldSaved;
}

TEST_F(JoinFlow, WaitingForTheSignInAsksTheGlueToRecheckAtOnce)
{
    Tick() = 777;
    m_wqmgr.JoinInviteSession(kszInvite);
    EXPECT_EQ(m_wqmgr.m_joinState, JOINSTATEK_WaitSignIn);
    EXPECT_EQ(PTnwNet()->m_recheckTime, 777);

    PTnwNet()->m_accessState = TNWACCESSK_AgeRestricted;
    m_wqmgr.JoinStep();
    EXPECT_EQ(m_wqmgr.m_joinState, JOINSTATEK_Idle);
    EXPECT_EQ(DrainDialogs(), 1);
}

TEST_F(JoinFlow, JoinThatCannotStartShowsWhyAndChangesNothing)
{
    struct SCase
    {
        const char *pszName;
        void (*pfnSetUp)(CWqMgr &wqmgr);
    };
    const SCase acase[] = {
        {"another join runs", [](CWqMgr &wqmgr) { wqmgr.m_joinState = JOINSTATEK_CheckReadiness; }},
        {"same session",
         [](CWqMgr &wqmgr) { std::memcpy(wqmgr.m_szSessionId, kszInvite, sizeof(kszInvite)); }},
        {"handshake running", [](CWqMgr &) { g_netsession.m_stateJoinHandshake = 1; }},
        {"cool-down", [](CWqMgr &) { g_matchmaker.m_tickJoinCooldown = Tick() + 1; }},
    };
    for (const SCase &c : acase) {
        CWqMgr wqmgr;
        Reset();
        c.pfnSetUp(wqmgr);
        const int32_t joinstate = wqmgr.m_joinState;
        const int32_t cDisconnect = g_netsession.m_cDisconnectAll;
        wqmgr.JoinInviteSession(kszInvite);
        EXPECT_EQ(DrainDialogs(), 1) << c.pszName;
        EXPECT_EQ(wqmgr.m_sessionPhase, SESSPHASEK_None) << c.pszName;
        EXPECT_EQ(wqmgr.m_joinState, joinstate) << c.pszName;
        EXPECT_EQ(wqmgr.m_szJoinTarget[0], '\0') << c.pszName;
        EXPECT_EQ(g_netsession.m_cDisconnectAll, cDisconnect) << c.pszName;
    }
    // A cool-down that has passed lets the join start.
    g_matchmaker.m_tickJoinCooldown = Tick();
    EXPECT_TRUE(m_wqmgr.CanStartJoin(kszInvite));
    EXPECT_EQ(DrainDialogs(), 0);
}

TEST_F(JoinFlow, SignedInJoinChecksReadinessThenConnectsToTheHostAndBecomesMember)
{
    m_wqmgr.m_platformState = PLATSTATEK_Online;
    m_wqmgr.JoinInviteSession(kszInvite);
    EXPECT_EQ(m_wqmgr.m_joinState, JOINSTATEK_CheckModeState);
    m_wqmgr.JoinStep();
    EXPECT_EQ(m_wqmgr.m_joinState, JOINSTATEK_CheckModeState); // the game state is not loaded

    g_gamestate.m_fLive = 1;
    CountTraining();
    Unlocks()[2] = 1;
    m_wqmgr.JoinStep();
    // The service is asked for the session; its custom data names the host.
    EXPECT_EQ(m_wqmgr.m_joinState, JOINSTATEK_LookUp);
    ASSERT_NE(m_wqmgr.m_preqLookup, nullptr);
    PTnwNet()->m_fAccountReady = true;
    PTnwNet()->m_accessState = TNWACCESSK_Accessible;
    PTnwNet()->m_accountId = 4242;
    m_wqmgr.JoinStep();
    EXPECT_EQ(m_wqmgr.m_joinState, JOINSTATEK_LookUp); // waiting for the answer
    const SSessionMember leader = Leader();
    char szData[64] = {};
    Base64Encode(int(sizeof(leader)), reinterpret_cast<const uint8_t *>(&leader), 63, szData, true);
    const std::string strAnswer = std::string(R"({"playerSessions":{"sessionId":")") + kszInvite +
                                  R"(","customData1":")" + szData + R"("}})";
    Answer(m_wqmgr.m_preqLookup, 200, strAnswer.c_str());
    m_wqmgr.Update();
    EXPECT_EQ(m_wqmgr.m_joinState, JOINSTATEK_ConnectHost);
    EXPECT_EQ(g_netsession.m_stateConnection, 4);
    EXPECT_TRUE(FEqualSessionMember(g_netsession.m_memberHost, Leader()));

    m_wqmgr.JoinStep();
    EXPECT_EQ(m_wqmgr.m_joinState, JOINSTATEK_ConnectHost);
    g_netsession.m_stateConnection = 5;
    m_wqmgr.JoinStep();
    EXPECT_EQ(m_wqmgr.m_joinState, JOINSTATEK_JoinSession);
    ASSERT_NE(m_wqmgr.m_preqJoin, nullptr);

    CDict *pdictGameState = PDictNew(MEMK_Splice);
    TakeObjectRef(reinterpret_cast<CBasic **>(&g_pdictGameState), pdictGameState);
    Answer(m_wqmgr.m_preqJoin, 200, R"({"nonTnwPlayers":{"playerId":"4242"}})");
    m_wqmgr.Tick();
    const CVariant varFlag = g_pdictGameState->GetValue(0x7CC3E0863F43B051);
    DropObjectRef(reinterpret_cast<CBasic **>(&g_pdictGameState));
    EXPECT_EQ(varFlag.TypeCode(), kSpliceTypeBool);
    EXPECT_EQ(varFlag.GetInt(), 0);
    EXPECT_EQ(m_wqmgr.m_joinState, JOINSTATEK_Idle);
    EXPECT_EQ(m_wqmgr.m_sessionPhase, SESSPHASEK_Member);
    EXPECT_STREQ(m_wqmgr.m_szSessionId, kszInvite);
    EXPECT_FALSE(m_wqmgr.m_fOwnsSession);
    EXPECT_EQ(DrainDialogs(), 0);
}

// Failed answers of the service end the join with their reason.
TEST_F(JoinFlow, FailedLookupOrJoinAnswersFailTheJoin)
{
    struct SCase
    {
        bool fJoin;
        int32_t status;
        const char *pszBody;
        uint64_t failReason;
    };
    for (const SCase &c :
         {SCase{false, 404, "", ktextJoinSessionGone}, SCase{false, 500, "", ktextJoinFailed},
          SCase{false, 200, R"({"playerSessions":{"sessionId":"x","customData1":"AAAA"}})", ktextJoinFailed},
          SCase{true, 200, R"({"nonTnwPlayers":{"playerId":"1"}})", ktextJoinFailed},
          SCase{true, 200, "{}", ktextJoinFailed}}) {
        SCOPED_TRACE(c.status);
        PTnwNet()->m_fAccountReady = true;
        PTnwNet()->m_accountId = 4242;
        m_wqmgr.m_platformState = PLATSTATEK_Online;
        g_netsession.m_stateConnection = 5; // the failed state waits for the session
        m_wqmgr.SetJoinState(c.fJoin ? JOINSTATEK_JoinSession : JOINSTATEK_LookUp);
        CCpWebRequest *preq = c.fJoin ? m_wqmgr.m_preqJoin : m_wqmgr.m_preqLookup;
        ASSERT_NE(preq, nullptr);
        Answer(preq, c.status, c.pszBody);
        m_wqmgr.Tick();
        EXPECT_EQ(m_wqmgr.m_joinState, JOINSTATEK_Failed);
        EXPECT_EQ(m_wqmgr.m_failReason, c.failReason);
        EXPECT_EQ(m_wqmgr.m_grfRequest & (kgrfWqLookup | kgrfWqJoin), 0u);
        DropCpWebCalls(&m_wqmgr);
        DrainDialogs();
        g_netsession.m_stateConnection = 3;
        m_wqmgr.JoinStep();
        DrainWarps();
        Reset();
    }
}

TEST_F(JoinFlow, ReadinessFailuresNameTheirReason)
{
    struct SCase
    {
        const char *pszName;
        bool fTrainingCounted;
        uint8_t fUnlocked;
        bool fLeader;
        int32_t failDetail;
        int32_t afterjoink;
    };
    const SCase acase[] = {
        {"never in the co-op mode", false, 1, true, -1, AFTERJOINK_SagewindFirst},
        {"no class unlocked", true, 0, true, -1, AFTERJOINK_SagewindReturning},
        {"host record invalid", true, 1, false, 3, AFTERJOINK_SagewindReturning},
    };
    for (const SCase &c : acase) {
        CWqMgr wqmgr;
        Reset();
        wqmgr.m_platformState = PLATSTATEK_Online;
        g_gamestate.m_fLive = 1;
        Unlocks()[0] = c.fUnlocked;
        if (c.fTrainingCounted)
            CountTraining();
        if (c.fLeader)
            wqmgr.m_leader = Leader();
        g_netsession.m_stateConnection = 5; // keeps the failed state until the session is host again
        wqmgr.JoinInviteSession(kszInvite);
        wqmgr.JoinStep();
        if (wqmgr.m_preqLookup) {
            // Taken as the service's answer with nobody's record in it.
            wqmgr.m_grfRequest &= ~kgrfWqLookup;
            DeleteCpWebRequest(&wqmgr.m_preqLookup);
            g_cpwebmgr.m_cQueue = 0;
            wqmgr.JoinStep();
        }
        EXPECT_EQ(wqmgr.m_joinState, JOINSTATEK_Failed) << c.pszName;
        EXPECT_EQ(wqmgr.m_failDetail, c.failDetail) << c.pszName;
        EXPECT_EQ(wqmgr.m_afterjoink, c.afterjoink) << c.pszName;
        EXPECT_EQ(DrainDialogs(), 1) << c.pszName;
        EXPECT_EQ(wqmgr.m_sessionPhase, SESSPHASEK_None) << c.pszName;
        if (c.failDetail != -1) {
            ASSERT_NE(wqmgr.m_pdictFailArgs, nullptr);
            EXPECT_EQ(wqmgr.m_pdictFailArgs->GetValue(uint64_t(HashName("errorcode"))).GetInt(),
                      c.failDetail);
        }
        g_netsession.m_stateConnection = 3;
        wqmgr.JoinStep();
        EXPECT_EQ(wqmgr.m_joinState, JOINSTATEK_Idle) << c.pszName;
    }
}

TEST_F(JoinFlow, RefusalWhileJoiningTheSessionDisconnectsAndLetsMatchmakingRetry)
{
    m_wqmgr.m_platformState = PLATSTATEK_Online;
    std::memcpy(m_wqmgr.m_szSessionId, kszOther, sizeof(kszOther));
    m_wqmgr.m_sessionPhase = SESSPHASEK_Member;
    g_matchmaker.m_phase = 2;
    m_wqmgr.JoinHostSession(kszInvite);
    EXPECT_EQ(m_wqmgr.m_sessionPhase, SESSPHASEK_JoiningHost);
    EXPECT_EQ(m_wqmgr.m_joinState, JOINSTATEK_JoinSession);
    EXPECT_EQ(m_wqmgr.m_afterjoink, AFTERJOINK_Stay);
    EXPECT_EQ(g_netsession.m_pszDisconnectReason, nullptr); // a host's session is not an invitation

    m_wqmgr.FailJoin(12);
    EXPECT_STREQ(g_netsession.m_pszDisconnectReason, "FailedToJoinSession");
    EXPECT_EQ(g_matchmaker.m_phase, 4);
    EXPECT_EQ(DrainDialogs(), 1);
    // The old platform session is left; without a world the player is sent into the co-op
    // mode once the session is its own host again.
    EXPECT_EQ(m_wqmgr.m_sessionPhase, SESSPHASEK_Leaving);
    EXPECT_EQ(m_wqmgr.m_joinState, JOINSTATEK_Failed);
    EXPECT_EQ(m_wqmgr.m_afterjoink, AFTERJOINK_SagewindReturning);
    m_wqmgr.JoinStep();
    EXPECT_EQ(m_wqmgr.m_joinState, JOINSTATEK_Idle);
}

TEST_F(JoinFlow, HostSessionJoinNeedsTheSignInAndAnotherSession)
{
    std::memcpy(m_wqmgr.m_szSessionId, kszInvite, sizeof(kszInvite));
    m_wqmgr.JoinHostSession(kszInvite);
    EXPECT_EQ(m_wqmgr.m_sessionPhase, SESSPHASEK_None);
    EXPECT_EQ(m_wqmgr.m_joinState, JOINSTATEK_Idle);

    m_wqmgr.m_szSessionId[0] = '\0';
    g_netsession.m_stateConnection = 5;
    m_wqmgr.JoinHostSession(kszInvite);
    // Not signed in: failed at once; with no world loaded the player goes back to the title.
    EXPECT_EQ(m_wqmgr.m_joinState, JOINSTATEK_Failed);
    EXPECT_EQ(m_wqmgr.m_afterjoink, AFTERJOINK_TitleWorld);
    EXPECT_EQ(m_wqmgr.m_sessionPhase, SESSPHASEK_None);
    EXPECT_EQ(DrainDialogs(), 1);
    m_wqmgr.JoinStep();
    EXPECT_EQ(m_wqmgr.m_joinState, JOINSTATEK_Failed); // waits for the session to be host again
}

TEST_F(JoinFlow, DisconnectingEveryoneLeavesThePlatformSessionUnlessASwitchIsPending)
{
    CWqMgr &wqmgr = *PWqMgr();
    for (int32_t pendingSwitch : {1, -1}) {
        wqmgr.m_sessionPhase = SESSPHASEK_Owner;
        g_netsession.m_pendingSwitch = pendingSwitch;
        g_netsession.DisconnectAll("SignOut");
        EXPECT_EQ(wqmgr.m_sessionPhase, pendingSwitch == -1 ? SESSPHASEK_Leaving : SESSPHASEK_Owner);
    }
    wqmgr.SetSessionPhase(SESSPHASEK_None);
}

} // namespace
