#include "ne/coop/clientnamecomp.h"
#include "ne/coop/netsession.h"
#include "ne/coop/voicechat.h"
#include "ne/core/bitstream.h"
#include "ne/online/activitymatchmgr.h"
#include "ne/online/friend.h"
#include "ne/online/tnwnet.h"
#include "ne/online/wqmgr.h"
#include "ne/script/signalargs.h"
#include "ne/script/signallistener.h"
#include "ne/script/variant.h"
#include "ne/sound/worldsound.h"
#include "tests/ne/online/slottable.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The slots named by signals 19 and 20, in firing order.
class CMemberSignals final : public CSignalListener
{
public:
    CMemberSignals()
    {
        Subscribe(19);
        Subscribe(20);
    }
    void OnSignal(int32_t signalNumber, CSignalArgs *pargs) override
    {
        m_asignal.push_back(signalNumber);
        m_aslot.push_back(pargs->args[0].GetInt());
    }
    std::vector<int32_t> m_asignal;
    std::vector<int32_t> m_aslot;
};

SDirtyBlock Block(uint32_t grf)
{
    SDirtyBlock block;
    block.Set(kcomptypeClientName);
    block.m_grfBits = grf;
    return block;
}

// A remote member in slot 3 (account 1003) with its friend record; the local member writes.
class MemberRecordWire : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SSessionMember member = SSessionMember::None();
        member.id.platk = kplatkSteam;
        member.id.abAccountId[0] = 3;
        member.accountId = 1003;
        m_slots.Set(3, member);
    }
    void TearDown() override
    {
        g_wqmgr.RemoveSlot(3);
        m_slots.Clear(3);
        *PTnwNet() = CTnwNet();
        std::fill(std::begin(g_wqmgr.m_szSessionId), std::end(g_wqmgr.m_szSessionId), '\0');
        g_wqmgr.m_fOwnsSession = false;
        g_wqmgr.m_conlineid = 0;
    }
    // Writes the groups of the local record and reads them into the remote one; false when
    // the reader ran past the data.
    bool Send(uint32_t grf, int cbitDrop = 0)
    {
        uint32_t aw[64] = {};
        CBitWriter writer(aw, 63);
        m_local.Write(writer, Block(grf));
        m_cbitWritten = writer.m_cbitTotal;
        const int cbit = m_cbitWritten - cbitDrop;
        const uint32_t cWord = writer.AlignToWord();
        if (cbitDrop) {
            // Only the first cbit bits arrive.
            for (uint32_t i = uint32_t(cbit) / 32 + 1; i < cWord; ++i)
                aw[i] = 0;
            m_cWordRead = (cbit + 31) / 32;
        } else {
            m_cWordRead = int(cWord);
        }
        CBitReader reader(aw, m_cWordRead);
        m_remote.Read(reader, Block(grf));
        return !reader.FBad();
    }

    CClientNameSnapshotComp m_local{0};
    CClientNameSnapshotComp m_remote{3};
    CTestSlotTable m_slots;
    CMemberSignals m_signals;
    int m_cWordRead = 0;
    int m_cbitWritten = 0;
};

TEST_F(MemberRecordWire, EveryGroupArrivesAsTheOwnerHoldsIt)
{
    PTnwNet()->m_strUserName = CStr("Bartholomew_Quince"); // 18 bytes: the first 16 travel
    std::copy_n("0123456789abcdef0123456789abcdef0123", kcchSessionId + 1, g_wqmgr.m_szSessionId);
    g_wqmgr.m_fOwnsSession = true;
    m_local.m_joinOrder = 7;
    m_local.m_sessionKind = 14;
    m_local.m_fWantsCombineParties = true;
    m_local.m_fVoiceDisabled = true;
    m_local.m_region = 3;
    m_local.m_grfLanguage = int32_t(0x80000000);
    m_local.m_partyState = 2;
    for (uint64_t id = 1; id <= 18; ++id)
        m_local.AddInvitedAccount(id * 0x100000001ull);
    m_local.m_arenaHovered = -1;
    m_local.m_fArenaConfirmed = true;
    m_local.m_arenaHero = 1;
    m_local.m_strInviteSessionId = CStr("feedface-0000-0000-0000-000000000000");
    m_local.m_inviteKind = 2;
    g_wqmgr.AddPeerRecord(3);
    const int32_t cEventBefore = g_worldsound.cEvent;

    ASSERT_TRUE(Send(0x1ff));
    EXPECT_EQ(g_worldsound.cEvent, cEventBefore + 1);
    EXPECT_EQ(g_worldsound.idEventLast, 1495904471u);
    EXPECT_STREQ(m_remote.m_strDisplayName.Psz(), "Bartholomew_Quin");
    CStr strCached;
    ASSERT_TRUE(g_wqmgr.FLookUpOnlineId(1003, strCached));
    EXPECT_STREQ(strCached.Psz(), "Bartholomew_Quin");
    EXPECT_STREQ(g_wqmgr.m_apfriendPeer[3]->m_strOnlineId.Psz(), "Bartholomew_Quin");
    EXPECT_EQ(m_signals.m_asignal, std::vector<int32_t>{20});
    EXPECT_EQ(m_signals.m_aslot, std::vector<int32_t>{3});

    EXPECT_STREQ(m_remote.m_szSessionId, g_wqmgr.m_szSessionId);
    EXPECT_TRUE(m_remote.m_fInSession);
    EXPECT_EQ(m_remote.m_joinOrder, 7);
    EXPECT_EQ(m_remote.m_sessionKind, 14);
    EXPECT_TRUE(m_remote.m_fWantsCombineParties);
    EXPECT_TRUE(m_remote.m_fVoiceDisabled);
    EXPECT_EQ(m_remote.m_region, 3);
    EXPECT_EQ(m_remote.m_grfLanguage, int32_t(0x80000000));
    EXPECT_EQ(m_remote.m_partyState, 2);
    EXPECT_EQ(m_remote.m_cInvited, kcInvitedAccount); // at most 16 travel
    EXPECT_TRUE(std::equal(std::begin(m_remote.m_aaccountInvited), std::end(m_remote.m_aaccountInvited),
                           std::begin(m_local.m_aaccountInvited)));
    EXPECT_EQ(m_remote.m_arenaHovered, -1);
    EXPECT_TRUE(m_remote.m_fArenaConfirmed);
    EXPECT_EQ(m_remote.m_arenaHero, 1);
    EXPECT_STREQ(m_remote.m_strInviteSessionId.Psz(), "feedface-0000-0000-0000-000000000000");
    EXPECT_EQ(m_remote.m_inviteKind, 2);

    // No invitation: one clear bit, and the receiver forgets its own.
    m_local.m_strInviteSessionId = CStr();
    ASSERT_TRUE(Send(kgrfClientInvite));
    EXPECT_EQ(m_cbitWritten, 1);
    EXPECT_TRUE(m_remote.m_strInviteSessionId.FEmpty());
    EXPECT_EQ(m_remote.m_inviteKind, 0);

    // A slot without a known account still takes the name, but nothing is cached for account 0.
    m_slots.Clear(3);
    PTnwNet()->m_strUserName = CStr("Nobody");
    ASSERT_TRUE(Send(kgrfClientName));
    EXPECT_STREQ(m_remote.m_strDisplayName.Psz(), "Nobody");
    EXPECT_FALSE(g_wqmgr.FLookUpOnlineId(0, strCached));
}

TEST_F(MemberRecordWire, GroupWidthsAreFixed)
{
    struct
    {
        uint32_t grf;
        int cbit;
    } acase[] = {
        {kgrfClientName, 5}, // an empty name: its length only
        {kgrfClientSession, 37 * 8 + 1 + 32 + 4},
        {kgrfClientCombineParties | kgrfClientVoiceDisabled, 2},
        {kgrfClientRegion, 40},
        {kgrfClientPartyState, 2},
        {kgrfClientIdList, 5},
        {kgrfClientArena, 4},
        {0, 0},
    };
    for (const auto &c : acase) {
        ASSERT_TRUE(Send(c.grf)) << c.grf;
        EXPECT_EQ(m_cbitWritten, c.cbit) << c.grf;
    }
}

// A record cut short is ignored as a whole group: no name, no cache, no signal.
TEST_F(MemberRecordWire, TruncatedNameChangesNothing)
{
    PTnwNet()->m_strUserName = CStr("Wren");
    m_remote.m_strDisplayName = CStr("old");
    EXPECT_FALSE(Send(kgrfClientName, 9));
    EXPECT_STREQ(m_remote.m_strDisplayName.Psz(), "old");
    CStr strCached;
    EXPECT_FALSE(g_wqmgr.FLookUpOnlineId(1003, strCached));
    EXPECT_TRUE(m_signals.m_asignal.empty());
}

// The owner's name changes are announced; a case change is none, and an empty name is not sent.
TEST_F(MemberRecordWire, DisplayNameSetterAnnouncesAndMarksRealChanges)
{
    m_local.m_grfPeerSubscribed = 1;
    m_local.SetDisplayName(CStr("Wren"));
    EXPECT_EQ(m_local.BlockFor(0).GetBits(), kgrfClientName);
    m_local.ClearDirty(0);
    m_local.SetDisplayName(CStr("WREN"));
    EXPECT_STREQ(m_local.m_strDisplayName.Psz(), "Wren");
    m_local.SetDisplayName(CStr());
    EXPECT_EQ(m_local.BlockFor(0).GetBits(), 0u);
    EXPECT_EQ(m_signals.m_asignal, (std::vector<int32_t>{20, 20}));
    EXPECT_EQ(m_signals.m_aslot, (std::vector<int32_t>{0, 0}));
}

// A member appearing in a slot gets a friend record; leaving releases it; other states pass.
TEST_F(MemberRecordWire, MemberStatusKeepsTheSlotsFriendRecord)
{
    CClientNameSnapshotComp *pnode = &m_remote;
    pnode->m_strDisplayName = CStr("Ansel");
    g_netsession.OnMemberStatusChanged(3, 2);
    EXPECT_EQ(g_wqmgr.m_apfriendPeer[3], nullptr);
    g_netsession.OnMemberStatusChanged(3, 1);
    ASSERT_NE(g_wqmgr.m_apfriendPeer[3], nullptr);
    EXPECT_STREQ(g_wqmgr.m_apfriendPeer[3]->m_strOnlineId.Psz(), "Ansel");
    EXPECT_EQ(g_wqmgr.m_apfriendPeer[3]->m_accountId, 1003u);
    g_netsession.OnMemberStatusChanged(3, 0);
    EXPECT_EQ(g_wqmgr.m_apfriendPeer[3], nullptr);
    EXPECT_EQ(m_signals.m_asignal, (std::vector<int32_t>{19, 19}));
    EXPECT_EQ(m_signals.m_aslot, (std::vector<int32_t>{3, 3}));
}

// A member's new voice choice starts its voice slot afresh, but only while voice chat runs; its
// leaving ends its part.
TEST_F(MemberRecordWire, VoiceChoiceAndLeavingReachVoiceChat)
{
    CVoiceChat *pvoicechat = PVoiceChat();
    m_local.m_fVoiceDisabled = true;
    ASSERT_TRUE(Send(kgrfClientVoiceDisabled));
    EXPECT_FALSE(pvoicechat->FIsMemberPresent(3)) << "voice chat is not running";

    pvoicechat->m_fActive = true;
    pvoicechat->m_aslot[3].m_fPresent = true;
    pvoicechat->m_aslot[3].m_grfMute = 0b11;
    ASSERT_TRUE(Send(kgrfClientVoiceDisabled));
    EXPECT_TRUE(pvoicechat->FIsMemberPresent(3));
    EXPECT_EQ(pvoicechat->m_aslot[3].m_grfMute, 0u) << "mutes end with the old slot state";
    EXPECT_TRUE(pvoicechat->m_aslot[3].m_fVoiceDisabled);
    EXPECT_EQ(pvoicechat->m_aslot[3].m_state, 2);

    g_netsession.OnMemberStatusChanged(3, 0);
    EXPECT_FALSE(pvoicechat->FIsMemberPresent(3));
    *pvoicechat = CVoiceChat();
}

// The match a member announces reaches the match manager; a case change is no change.
TEST_F(MemberRecordWire, AnnouncedMatchIsHandedToTheMatchManager)
{
    m_local.m_grfPeerSubscribed = 1;
    m_local.SetAnnouncedMatch(CStr("Match-7"), 1);
    EXPECT_EQ(m_local.BlockFor(0).GetBits(), kgrfClientInvite);
    m_local.ClearDirty(0);
    m_local.SetAnnouncedMatch(CStr("MATCH-7"), 1);
    EXPECT_EQ(m_local.BlockFor(0).GetBits(), 0u);
    ASSERT_TRUE(Send(kgrfClientInvite));
    EXPECT_STREQ(g_activitymatchmgr.m_strLastMatchId.Psz(), "Match-7");
    EXPECT_EQ(g_activitymatchmgr.m_lastMode, 1);
    g_activitymatchmgr = CActivityMatchMgr();
}

// Only a remote member's record going away is heard.
TEST_F(MemberRecordWire, ARemoteMembersRecordGoingIsHeard)
{
    for (int8_t slot : {int8_t(0), int8_t(5)}) {
        const int32_t cEventBefore = g_worldsound.cEvent;
        {
            CClientNameSnapshotComp record(slot);
        }
        EXPECT_EQ(g_worldsound.cEvent - cEventBefore, slot == 0 ? 0 : 1) << int(slot);
    }
    EXPECT_EQ(g_worldsound.idEventLast, 0xaf652eacu);
}

} // namespace
