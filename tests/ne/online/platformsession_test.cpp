#include "tests/ne/online/slottable.h"
#include "cpwebfake.h"
#include "ne/coop/clientnamecomp.h"
#include "ne/coop/netsession.h"
#include "ne/core/frameclock.h"
#include "ne/online/tnwnet.h"
#include "ne/online/wqmgr.h"
#include "ne/script/signalargs.h"
#include "ne/script/signallistener.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr char kszA[kcchSessionId + 1] = "aaaaaaaa-0000-0000-0000-000000000000";
constexpr char kszB[kcchSessionId + 1] = "bbbbbbbb-0000-0000-0000-000000000000";
constexpr char kszNone[kcchSessionId + 1] = {};

// Every firing of the party signals, with its int argument.
class CPartySignals final : public CSignalListener
{
public:
    CPartySignals()
    {
        Subscribe(kSignalPartyLeaderLocalChanged);
        Subscribe(kSignalPartySizeLocalChanged);
    }
    void OnSignal(int32_t signal, CSignalArgs *pargs) override
    {
        m_afired.emplace_back(signal, pargs->ArgInt(0));
    }
    std::vector<std::pair<int32_t, int32_t>> m_afired;
};

// The co-op session as its own host in slot 0, signed in on the maker's network, with member
// records for the slots a test adds. The global manager is the one member records talk to.
class PlatformSessions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CNetSession &session = g_netsession;
        session.m_stateConnection = 3;
        session.m_idMachineLocal = 0;
        session.m_stateJoinHandshake = 2;
        session.m_role = kNetRoleAuthority;
        PTnwNet()->m_accessState = TNWACCESSK_Accessible;
        PTnwNet()->m_identity = Member(0).id;
        PTnwNet()->m_accountId = Member(0).accountId;
        g_wqmgr.m_platformState = PLATSTATEK_Online;
    }
    void TearDown() override
    {
        m_apnode.clear();
        CWqMgr &wqmgr = g_wqmgr;
        DropCpWebCalls(&wqmgr);
        wqmgr.SetSessionPhase(SESSPHASEK_None);
        wqmgr.ClearSessionRecords();
        wqmgr.m_fOwnsSession = false;
        wqmgr.m_fUpdateNeeded = false;
        wqmgr.m_leader = SSessionMember::None();
        wqmgr.m_sessioncheck.Reset();
        wqmgr.m_platformState = PLATSTATEK_NotStarted;
        g_netsession.m_idMachineLocal = 0;
        *PTnwNet() = CTnwNet();
    }
    static SSessionMember Member(int slot)
    {
        SSessionMember member = SSessionMember::None();
        member.id.platk = kplatkSteam;
        member.id.abAccountId[0] = uint8_t(10 + slot);
        member.accountId = 1000 + slot;
        return member;
    }
    CClientNameSnapshotComp *AddNode(int8_t slot)
    {
        m_slots.Set(slot, Member(slot));
        m_apnode.push_back(std::make_unique<CClientNameSnapshotComp>(slot));
        return m_apnode.back().get();
    }
    // A slot's player reports its platform session, without or with a claim to lead it.
    static void Report(CClientNameSnapshotComp *pnode, const char (&szId)[kcchSessionId + 1])
    {
        std::memcpy(pnode->m_szSessionId, szId, sizeof(szId));
        pnode->m_fInSession = false;
        g_wqmgr.UpdateSession(pnode->m_slot);
    }
    static void Claim(CClientNameSnapshotComp *pnode, const char (&szId)[kcchSessionId + 1],
                      int32_t joinOrder)
    {
        std::memcpy(pnode->m_szSessionId, szId, sizeof(szId));
        pnode->m_fInSession = true;
        pnode->m_joinOrder = joinOrder;
        g_wqmgr.UpdateSession(pnode->m_slot);
    }
    // The local player owns platform session A.
    CClientNameSnapshotComp *OwnA()
    {
        CClientNameSnapshotComp *pnodeLocal = AddNode(0);
        std::memcpy(g_wqmgr.m_szSessionId, kszA, sizeof(kszA));
        g_wqmgr.SetSessionPhase(SESSPHASEK_Owner);
        return pnodeLocal;
    }

    // The local player is a member of platform session A, which slot 1's player leads.
    CClientNameSnapshotComp *JoinALedBySlot1()
    {
        CClientNameSnapshotComp *pnodeLocal = AddNode(0);
        std::memcpy(g_wqmgr.m_szSessionId, kszA, sizeof(kszA));
        g_wqmgr.SetSessionPhase(SESSPHASEK_Member);
        Claim(AddNode(1), kszA, 1);
        return pnodeLocal;
    }

    std::vector<std::unique_ptr<CClientNameSnapshotComp>> m_apnode;
    CTestSlotTable m_slots;
};

TEST_F(PlatformSessions, OwningTellsTheLocalMemberWhichMakesItTheRecordsLeader)
{
    CPartySignals signals;
    CClientNameSnapshotComp *pnodeLocal = OwnA();
    EXPECT_STREQ(pnodeLocal->m_szSessionId, kszA);
    EXPECT_TRUE(pnodeLocal->m_fInSession);
    EXPECT_EQ(pnodeLocal->m_joinOrder, 1);
    const CPlatformSession *psess = g_wqmgr.PLocalPlayerSession();
    ASSERT_NE(psess, nullptr);
    EXPECT_EQ(g_wqmgr.LocalSessionSize(), 1);
    EXPECT_TRUE(FEqualSessionMember(psess->leader, Member(0)));
    EXPECT_EQ(g_wqmgr.m_sessionPhase, SESSPHASEK_Owner);
    // The local slot's own arrival is no change of the party; its leader is.
    EXPECT_EQ(signals.m_afired,
              (std::vector<std::pair<int32_t, int32_t>>{{kSignalPartyLeaderLocalChanged, 0}}));
}

TEST_F(PlatformSessions, MembersMovingBetweenSessionsChangeTheLocalPartyWithTheCountBefore)
{
    OwnA();
    CClientNameSnapshotComp *pnode1 = AddNode(1);
    CClientNameSnapshotComp *pnode2 = AddNode(2);
    CPartySignals signals;
    Report(pnode1, kszA);
    Report(pnode2, kszB); // another session: not ours
    ASSERT_EQ(g_wqmgr.m_csessKnown, 2);
    EXPECT_EQ(g_wqmgr.LocalSessionSize(), 2);
    Report(pnode1, kszB);
    EXPECT_EQ(g_wqmgr.LocalSessionSize(), 1);
    EXPECT_EQ(g_wqmgr.PPlayerSession(1), g_wqmgr.PPlayerSession(2));
    EXPECT_EQ(g_wqmgr.PPlayerSession(1)->cMember, 2);
    EXPECT_EQ(signals.m_afired, (std::vector<std::pair<int32_t, int32_t>>{
                                    {kSignalPartySizeLocalChanged, 1}, {kSignalPartySizeLocalChanged, 2}}));

    // The last member out of a record drops it, and no slot keeps it.
    Report(pnode1, kszNone);
    Report(pnode2, kszA);
    EXPECT_EQ(g_wqmgr.m_csessKnown, 1);
    EXPECT_EQ(g_wqmgr.PPlayerSession(1), nullptr);
    EXPECT_EQ(g_wqmgr.LocalSessionSize(), 2);
}

// Which claim to lead a session stands, by the claims' order values.
TEST_F(PlatformSessions, TheLaterClaimToLeadStands)
{
    struct SCase
    {
        int32_t joinOrderFirst;
        int32_t joinOrderSecond;
        int slotLeader;
    };
    for (const SCase &c : {SCase{2, 1, 1}, SCase{1, 2, 2}, SCase{-1, 1, 1}}) {
        SCOPED_TRACE(c.joinOrderFirst);
        CClientNameSnapshotComp *pnode1 = AddNode(1);
        CClientNameSnapshotComp *pnode2 = AddNode(2);
        Claim(pnode1, kszB, c.joinOrderFirst);
        Claim(pnode2, kszB, c.joinOrderSecond);
        EXPECT_TRUE(FEqualSessionMember(g_wqmgr.PPlayerSession(1)->leader, Member(c.slotLeader)));
        TearDown();
        SetUp();
    }
}

TEST_F(PlatformSessions, AnotherLeaderOfOurSessionMakesUsAMember)
{
    OwnA();
    CClientNameSnapshotComp *pnode1 = AddNode(1);
    CPartySignals signals;
    Claim(pnode1, kszA, 5);
    EXPECT_EQ(g_wqmgr.m_sessionPhase, SESSPHASEK_Member);
    EXPECT_FALSE(g_wqmgr.m_fOwnsSession);
    EXPECT_TRUE(FEqualSessionMember(g_wqmgr.PLocalPlayerSession()->leader, Member(1)));
    EXPECT_EQ(signals.m_afired.back(), std::make_pair(kSignalPartyLeaderLocalChanged, 1));

    // A claim equal to ours while we own the session is left to the service's answer.
    TearDown();
    SetUp();
    CClientNameSnapshotComp *pnodeLocal = OwnA();
    pnode1 = AddNode(1);
    Claim(pnode1, kszA, pnodeLocal->m_joinOrder);
    EXPECT_EQ(g_wqmgr.m_sessionPhase, SESSPHASEK_Owner);
    EXPECT_TRUE(g_wqmgr.m_sessioncheck.fActive);
}

TEST_F(PlatformSessions, HandOverWaitsForTheNewLeaderAndAllowsOneAtATime)
{
    CClientNameSnapshotComp *pnodeLocal = OwnA();
    CClientNameSnapshotComp *pnode1 = AddNode(1);
    CClientNameSnapshotComp *pnode2 = AddNode(2);
    Report(pnode1, kszA);
    Report(pnode2, kszA);
    EXPECT_TRUE(g_wqmgr.FCanHandOver());
    g_wqmgr.HandOverLeadership(1);
    EXPECT_EQ(g_wqmgr.m_sessionPhase, SESSPHASEK_HandingOver);
    EXPECT_EQ(pnodeLocal->m_slotHandover, 1);
    EXPECT_FALSE(pnodeLocal->m_fInSession);
    EXPECT_FALSE(g_wqmgr.FCanHandOver());

    // The service is told who leads now.
    ASSERT_NE(g_wqmgr.m_preqLeader, nullptr);
    EXPECT_EQ(g_wqmgr.m_grfRequest, kgrfWqLeader);
    EXPECT_NE(std::string(g_wqmgr.m_preqLeader->m_http.m_strUrl.Psz()).find("/v1/sessions/nonTnwLeader"),
              std::string::npos);

    g_wqmgr.HandOverLeadership(2); // pending already
    EXPECT_EQ(pnodeLocal->m_slotHandover, 1);

    // The new leader's claim is the latest: we become a member and the hand-over is over.
    Claim(pnode1, kszA, 2);
    EXPECT_EQ(g_wqmgr.m_sessionPhase, SESSPHASEK_Member);
    EXPECT_EQ(pnodeLocal->m_slotHandover, kslotHandoverNone);
    EXPECT_TRUE(FEqualSessionMember(g_wqmgr.PLocalPlayerSession()->leader, Member(1)));
}

TEST_F(PlatformSessions, ALeaderHandingOverToUsMakesUsTheOwner)
{
    CClientNameSnapshotComp *pnodeLocal = JoinALedBySlot1();
    CClientNameSnapshotComp *pnode1 = PSessionMemberBySlot(1);
    ASSERT_EQ(g_wqmgr.m_sessionPhase, SESSPHASEK_Member);

    pnode1->m_slotHandover = 0;
    Report(pnode1, kszA);
    EXPECT_EQ(g_wqmgr.m_sessionPhase, SESSPHASEK_Owner);
    EXPECT_TRUE(g_wqmgr.m_fOwnsSession);
    // Owning re-claims the lead: our claim is now the latest.
    EXPECT_TRUE(FEqualSessionMember(g_wqmgr.PLocalPlayerSession()->leader, Member(0)));
    EXPECT_GT(pnodeLocal->m_joinOrder, pnode1->m_joinOrder);
}

TEST_F(PlatformSessions, ALeaderLeavingStartsTheLeaderCheckAndAnEmptyRecordGoes)
{
    JoinALedBySlot1();
    Report(AddNode(2), kszB);
    g_wqmgr.m_sessioncheck.Start(5); // a running check starts over

    CPartySignals signals;
    g_wqmgr.RemoveSlot(1);
    EXPECT_EQ(g_wqmgr.PPlayerSession(1), nullptr);
    EXPECT_EQ(g_wqmgr.LocalSessionSize(), 1);
    EXPECT_EQ(g_wqmgr.PLocalPlayerSession()->leader.id.platk, kplatkUnset);
    EXPECT_TRUE(g_wqmgr.m_sessioncheck.fActive);
    EXPECT_TRUE(FEqualPlatformId(g_wqmgr.m_sessioncheck.id, Member(1).id));
    EXPECT_EQ(g_wqmgr.m_sessioncheck.nextTime, g_frameclock.m_aclk[CLOCKK_Game].m_tick);
    // The size changed; the leader went directly, without its signal.
    EXPECT_EQ(signals.m_afired,
              (std::vector<std::pair<int32_t, int32_t>>{{kSignalPartySizeLocalChanged, 2}}));

    g_wqmgr.RemoveSlot(2);
    EXPECT_EQ(g_wqmgr.m_csessKnown, 1);
}

TEST_F(PlatformSessions, TheHandOverTargetLeavingEndsTheHandOver)
{
    CClientNameSnapshotComp *pnodeLocal = OwnA();
    Report(AddNode(1), kszA);
    g_wqmgr.HandOverLeadership(1);
    ASSERT_EQ(pnodeLocal->m_slotHandover, 1);
    g_wqmgr.RemoveSlot(1);
    EXPECT_EQ(pnodeLocal->m_slotHandover, kslotHandoverNone);
    EXPECT_TRUE(g_wqmgr.m_sessioncheck.fActive);
}

TEST_F(PlatformSessions, SessionHostIsTakenUnlessItIsOurOwnRecordWhileStillJoining)
{
    struct SCase
    {
        int32_t platformState;
        int32_t stage;
        int32_t role;
        int slotHost;
        bool fTaken;
    };
    for (const SCase &c : {SCase{PLATSTATEK_Online, 2, 1, 0, true}, SCase{PLATSTATEK_Online, 1, 1, 0, false},
                           SCase{PLATSTATEK_Online, 1, 1, 3, true}, SCase{PLATSTATEK_Online, 1, 3, 0, true},
                           SCase{PLATSTATEK_WaitingForAccount, 2, 3, 3, false}}) {
        SCOPED_TRACE(testing::Message() << c.stage << " " << c.role << " " << c.slotHost);
        g_wqmgr.m_platformState = c.platformState;
        g_netsession.m_stateJoinHandshake = c.stage;
        g_netsession.m_role = c.role;
        g_wqmgr.m_leader = SSessionMember::None();
        g_wqmgr.m_fUpdateNeeded = false;
        g_wqmgr.SetSessionHost(Member(c.slotHost));
        EXPECT_EQ(g_wqmgr.m_fUpdateNeeded, c.fTaken);
        EXPECT_EQ(FEqualSessionMember(g_wqmgr.m_leader, Member(c.slotHost)), c.fTaken);
    }
}

TEST_F(PlatformSessions, PhaseNoneForgetsEveryRecordAndTheLocalMembersSession)
{
    CClientNameSnapshotComp *pnodeLocal = OwnA();
    Report(AddNode(1), kszB);
    g_wqmgr.SetSessionPhase(SESSPHASEK_None);
    EXPECT_EQ(g_wqmgr.m_csessKnown, 0);
    EXPECT_EQ(g_wqmgr.PPlayerSession(1), nullptr);
    EXPECT_EQ(pnodeLocal->m_szSessionId[0], '\0');
    EXPECT_FALSE(pnodeLocal->m_fInSession);
}

} // namespace
