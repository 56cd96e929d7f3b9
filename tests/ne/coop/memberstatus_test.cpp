#include "ne/coop/clientnamecomp.h"
#include "ne/coop/memberstatuscomp.h"
#include "ne/coop/netpeer.h"
#include "ne/coop/netsession.h"
#include "ne/coop/snapobject.h"
#include "ne/core/bitstream.h"
#include "ne/core/frameclock.h"
#include "ne/online/wqmgr.h"
#include "ne/script/signalargs.h"
#include "ne/script/signallistener.h"
#include "ne/script/variant.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kidMsgMemberUse = 14;

// Signal 19 as "<slot>:<state>" entries.
class CStatusSignals final : public CSignalListener
{
public:
    CStatusSignals() { Subscribe(19); }
    void OnSignal(int32_t, CSignalArgs *pargs) override
    {
        m_str +=
            std::to_string(pargs->args[0].GetInt()) + ":" + std::to_string(pargs->args[1].GetInt()) + " ";
    }
    std::string m_str;
};

SSessionMember Member(int n)
{
    SSessionMember member = SSessionMember::None();
    member.id.platk = kplatkSteam;
    member.id.abAccountId[0] = uint8_t(n);
    member.accountId = 5000 + uint64_t(n);
    return member;
}

SDirtyBlock Block(uint32_t grf)
{
    SDirtyBlock block;
    block.Set(kcomptypeMemberStatus);
    block.m_grfBits = grf;
    return block;
}

// The process session as host (slot 0) or as a client in some slot, restored afterwards.
class MemberSlots : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Become(3, 0);
        RegisterMemberUseEvent(&g_netsession);
        m_table.LinkSession();
        m_table.m_grfPeerSubscribed = 1; // one peer replicates the table: its block shows the marks
    }
    void TearDown() override
    {
        for (CSnapObject *psnapobj : m_apsnapobj)
            g_netsession.RemoveFromObjectTable(psnapobj->m_id);
        m_apsnapobj.clear();
        g_netsession.RemoveAllPeers();
        g_netsession.m_aeventOut.clear();
        g_netsession.m_receipts.Reset();
        for (int8_t slot = 0; slot < kcMemberEntry; ++slot)
            g_wqmgr.RemoveSlot(slot);
        std::fill(std::begin(g_netsession.m_anSerialHighWater), std::end(g_netsession.m_anSerialHighWater),
                  0u);
        Become(3, 0);
        g_frameclock.m_aclk[CLOCKK_Game].m_tick = 0;
    }
    static void Become(int32_t state, uint8_t slot)
    {
        g_netsession.m_stateConnection = state;
        g_netsession.m_idMachineLocal = slot;
    }
    uint32_t Dirty() const { return m_table.BlockFor(0).GetBits(); }
    uint8_t Assign(int n, int32_t jointype = 0)
    {
        uint8_t slot = 0;
        m_table.AssignSlot(Member(n), 100u + uint32_t(n), jointype, &slot);
        return slot;
    }
    CSnapObject *Object(uint32_t id, uint8_t idMachineOwner)
    {
        m_aobj.push_back(std::make_unique<CSnapObject>());
        CSnapObject *psnapobj = m_aobj.back().get();
        psnapobj->m_id = id;
        psnapobj->m_idMachineOwner = idMachineOwner;
        g_netsession.InsertObject(psnapobj, "test");
        m_apsnapobj.push_back(psnapobj);
        return psnapobj;
    }
    // What the table's owner sends for the marked slots, read by another machine's table.
    void Transfer(CMemberStatusSnapshotComp *pdst, uint32_t grf, int cbitKeep = -1)
    {
        uint32_t aw[256] = {};
        CBitWriter writer(aw, 255);
        m_table.Write(writer, Block(grf));
        const int cbit = cbitKeep < 0 ? writer.m_cbitTotal : cbitKeep;
        writer.AlignToWord();
        CBitReader reader(aw, (cbit + 31) / 32);
        pdst->Read(reader, Block(grf));
    }

    CMemberStatusSnapshotComp m_table;
    CStatusSignals m_signals;
    std::vector<std::unique_ptr<CSnapObject>> m_aobj;
    std::vector<CSnapObject *> m_apsnapobj;
};

TEST_F(MemberSlots, SlotsGoToTheLowestFreeOrdinarySlotAndNineOnlyToTheReservedType)
{
    EXPECT_EQ(Assign(0), 0) << "the host of a fresh session";
    EXPECT_EQ(Assign(1, kjointypeNoSlot), kslotRefused);
    EXPECT_EQ(Assign(2, kjointypeReserved), 9);
    EXPECT_EQ(Assign(3, kjointypeReserved), kslotRefused) << "slot 9 is taken";
    for (int n = 1; n < 8; ++n)
        EXPECT_EQ(Assign(10 + n), n);
    EXPECT_EQ(Assign(20), kslotRefused) << "a ninth ordinary member";
    EXPECT_EQ(m_table.Entry(8).m_state, kmemberFree) << "slot 8 is never handed out";
    EXPECT_EQ(m_table.Entry(3).m_key, 113u);
    EXPECT_TRUE(FEqualSessionMember(m_table.Entry(3).m_identity, Member(13)));
    EXPECT_EQ(m_signals.m_str, "1:1 2:1 3:1 4:1 5:1 6:1 7:1 ")
        << "neither the local slot 0 nor slot 9 is announced";
    EXPECT_EQ(g_netsession.SlotForAddress(Member(13).id), 3);
    EXPECT_EQ(g_netsession.PlayerIdOfSlot(3), 5013u);
}

TEST_F(MemberSlots, ALeftSlotWaitsForEveryPresentMemberIncludingNewcomers)
{
    Assign(0);
    Assign(1);
    Assign(2);
    g_netsession.m_receipts.MarkReceived((1u << 28) | 4);
    m_table.ClearSlot(1);
    const SMemberEntry &left = m_table.Entry(1);
    EXPECT_EQ(left.m_state, kmemberLeft);
    EXPECT_EQ(left.m_identity.id.platk, kplatkUnset);
    EXPECT_EQ(left.m_key, 0u);
    EXPECT_EQ(left.m_grfUse, 0b101u) << "the host and slot 2 may still use its ids";
    EXPECT_TRUE(g_netsession.m_receipts.FIsReceived((1u << 28) | 2))
        << "everything it sent counts as received";
    EXPECT_EQ(uint64_t{g_netsession.SlotMemberRecord(1).accountId}, 0u); // a copy: the field is packed
    EXPECT_EQ(m_signals.m_str, "1:1 2:1 1:0 ");

    m_table.ClearDirty(0);
    EXPECT_EQ(Assign(3), 3) << "a left slot is not free";
    EXPECT_EQ(m_table.Entry(1).m_grfUse, 0b1101u);
    EXPECT_EQ(Dirty(), 0b1010u) << "the newcomer's slot and the left slot";

    m_table.ClearDirty(0);
    m_table.ClearSlot(2);
    EXPECT_EQ(m_table.Entry(1).m_grfUse, 0b1001u) << "a member that left uses nothing";
    EXPECT_EQ(m_table.Entry(2).m_grfUse, 0b1001u);
    EXPECT_EQ(Dirty(), 0b0110u);
}

TEST_F(MemberSlots, MembersLearnTheTableMeetTheirPeersAndDropThoseNoLongerPresent)
{
    Assign(0);
    Assign(1);
    Assign(2);
    m_table.m_aentry[2].m_serialHighWater = 77;
    m_table.m_aentry[9].m_state = kmemberPresent; // entries 8 and 9 never travel

    Become(5, 2); // this machine is the member of slot 2; the host's peer exists already
    CNetPeer *ppeerHost = g_netsession.PPeerForAddress(Member(0), 100, kpeerclassRemote);
    g_netsession.SetPeerSlot(ppeerHost, 0);
    g_netsession.m_ppeerHost = ppeerHost;
    m_signals.m_str.clear();
    {
        CMemberStatusSnapshotComp client;
        Transfer(&client, 0x3ff);
        EXPECT_EQ(g_netsession.m_pcompMember, &client) << "the first read links the session";
        EXPECT_EQ(client.Entry(2).m_serialHighWater, 77u);
        EXPECT_EQ(client.Entry(9).m_state, kmemberFree);
        EXPECT_EQ(client.Entry(1).m_key, 101u);
        CNetPeer *ppeer1 = g_netsession.PPeerById(1);
        ASSERT_NE(ppeer1, nullptr);
        EXPECT_TRUE(FEqualSessionMember(ppeer1->m_identity, Member(1)));
        EXPECT_EQ(g_netsession.PPeerById(2), nullptr) << "no peer for ourselves";
        EXPECT_EQ(g_netsession.m_cpeer, 2);
        EXPECT_EQ(m_signals.m_str, "0:1 1:1 ") << "the local slot is not announced";

        // Read again for a raised serial, a known member keeps what it already delivered.
        g_netsession.m_receipts.MarkReceived((1u << 28) | 3);
        m_table.m_aentry[1].m_serialHighWater = 12;
        Transfer(&client, 0b10);
        EXPECT_TRUE(g_netsession.m_receipts.FIsReceived((1u << 28) | 3));
        EXPECT_EQ(g_netsession.PPeerById(1), ppeer1);

        Become(3, 0);
        m_table.ClearSlot(1);
        m_table.ClearSlot(0);
        Become(5, 2);
        m_signals.m_str.clear();
        Transfer(&client, 0b11);
        EXPECT_EQ(m_signals.m_str, "0:0 1:0 ");
        EXPECT_EQ(g_netsession.PPeerById(1), nullptr) << "a member gone from the table is dropped";
        ASSERT_EQ(g_netsession.PPeerById(0), ppeerHost);
        EXPECT_TRUE(ppeerHost->m_fClosing) << "the host's peer is only marked";

        m_table.m_aentry[1].m_state = kmemberFree;
        m_signals.m_str.clear();
        Transfer(&client, 0b10);
        EXPECT_EQ(client.Entry(1).m_state, kmemberFree);
        EXPECT_EQ(m_signals.m_str, "") << "a left slot becoming free tells nobody";
    }
    EXPECT_EQ(g_netsession.m_pcompMember, nullptr);
}

TEST_F(MemberSlots, ATableCutShortChangesNoFurtherSlot)
{
    Assign(0);
    Assign(1);
    Assign(2);
    Become(5, 7);
    CMemberStatusSnapshotComp client;
    // Slot 0 whole (40 bits, the identity and the key), then slot 1 cut inside its identity.
    Transfer(&client, 0b111, 40 + 42 * 8 + 32 + 100);
    EXPECT_EQ(client.Entry(0).m_state, kmemberPresent);
    EXPECT_EQ(client.Entry(1).m_state, kmemberFree);
    EXPECT_EQ(client.Entry(2).m_state, kmemberFree);
    EXPECT_EQ(g_netsession.PPeerById(1), nullptr);
}

TEST_F(MemberSlots, TheHostFreesALeftSlotOnceNoPresentMemberUsesIt)
{
    Assign(0);
    Assign(1);
    Assign(2);
    m_table.ClearSlot(1);
    m_table.ClearSlot(2);
    // Slot 2's ids still name a live object the host owns; slot 1's name nothing any more.
    Object((2u << 28) | 41, 2);
    m_signals.m_str.clear();
    m_table.ClearDirty(0);
    g_netsession.UpdateMemberUse();
    EXPECT_EQ(m_table.Entry(1).m_state, kmemberFree);
    EXPECT_EQ(m_table.Entry(1).m_grfUse, 0u);
    EXPECT_EQ(m_table.Entry(2).m_state, kmemberLeft) << "an object of its still lives";
    EXPECT_EQ(m_table.Entry(2).m_grfUse, 0b1u);
    EXPECT_EQ(m_signals.m_str, "") << "a slot becoming free tells the scripts nothing";
    EXPECT_EQ(Dirty() & 0b10u, 0b10u);
    EXPECT_TRUE(m_apsnapobj[0]->m_grf & kfSnapObjReelecting) << "the orphan is put up for re-election";

    // Re-owned by the host, the object no longer holds slot 2.
    m_apsnapobj[0]->m_idMachineOwner = 0;
    g_netsession.UpdateMemberUse();
    EXPECT_EQ(m_table.Entry(2).m_state, kmemberFree);
    EXPECT_EQ(m_table.Entry(2).m_serialHighWater, 42u) << "a new occupant starts above the serials in use";
    EXPECT_EQ(Assign(9), 1);
}

TEST_F(MemberSlots, AClientOffersOrphansEveryHalfSecondAndReportsReleasedSlots)
{
    Assign(0);
    Assign(1);
    Assign(2);
    Assign(3);
    m_table.ClearSlot(1);
    m_table.ClearSlot(3);
    Become(5, 2);
    CNetPeer *ppeerHost = g_netsession.PPeerForAddress(Member(0), 100, kpeerclassRemote);
    g_netsession.SetPeerSlot(ppeerHost, 0);
    g_netsession.m_ppeerHost = ppeerHost;
    CSnapObject *porphan = Object((3u << 28) | 9, 3);
    porphan->m_epoch = 5;
    g_netsession.m_anSerialHighWater[1] = 30;

    struct SCase
    {
        int32_t tick;
        size_t cReprReq; // "ReprReq" messages queued so far
    };
    const SCase acase[] = {{1000, 1}, {1500, 1}, {1720, 2}};
    for (const SCase &c : acase) {
        g_frameclock.m_aclk[CLOCKK_Game].m_tick = c.tick;
        g_netsession.UpdateMemberUse();
        size_t cReprReq = 0;
        for (const SNetEventOut &event : g_netsession.m_aeventOut)
            cReprReq += event.m_idEvent == 48 ? 1 : 0;
        EXPECT_EQ(cReprReq, c.cReprReq) << "tick " << c.tick;
    }
    EXPECT_FALSE(porphan->m_grf & kfSnapObjReelecting) << "a client only asks the host";

    // Slot 1 is released, slot 3 still in use; the host learns it from the last "MemberUse".
    const SNetEventOut *pmsg = nullptr;
    for (const SNetEventOut &event : g_netsession.m_aeventOut)
        pmsg = event.m_idEvent == kidMsgMemberUse ? &event : pmsg;
    ASSERT_NE(pmsg, nullptr);
    EXPECT_EQ(pmsg->m_idMachine, 0);
    CBitReader reader(pmsg->m_aw, (pmsg->m_cbit + 31) / 32);
    Become(3, 0);
    CNetPeer *ppeerClient = g_netsession.PPeerForAddress(Member(2), 102, kpeerclassRemote);
    g_netsession.SetPeerSlot(ppeerClient, 2);
    m_table.ClearDirty(0);
    ASSERT_TRUE(g_netsession.FDispatchEvent(kidMsgMemberUse, reader, 2));
    EXPECT_EQ(m_table.Entry(1).m_grfUse, 0b0001u) << "slot 2 no longer uses slot 1";
    EXPECT_EQ(m_table.Entry(3).m_grfUse, 0b0101u) << "slot 2 still uses slot 3";
    EXPECT_EQ(m_table.Entry(1).m_serialHighWater, 30u);
    EXPECT_EQ(Dirty(), 0b111u) << "slot 1, and the present slots the report names in use";
}

TEST_F(MemberSlots, MemberUseFromAStrangerOrWithoutATableChangesNothing)
{
    Assign(0);
    Assign(1);
    m_table.ClearSlot(1);
    uint32_t aserial[kcNetMemberSlot] = {};
    aserial[1] = 99;
    CNetPeer *ppeer = g_netsession.PPeerForAddress(Member(0), 1, kpeerclassRemote);
    g_netsession.SetPeerSlot(ppeer, 0);
    g_netsession.SendMemberUse(ppeer, 0, 0b10, aserial);
    ASSERT_EQ(g_netsession.m_aeventOut.size(), 1u);
    const SNetEventOut msg = g_netsession.m_aeventOut[0];
    for (uint8_t slotSender : {uint8_t(255), uint8_t(4)}) {
        CBitReader reader(msg.m_aw, (msg.m_cbit + 31) / 32);
        g_netsession.FDispatchEvent(kidMsgMemberUse, reader, slotSender);
        EXPECT_EQ(m_table.Entry(1).m_serialHighWater, 0u) << "sender " << int(slotSender);
    }
}

TEST_F(MemberSlots, LeavingOrADisconnectRequestSetsThePeerSweep)
{
    Become(5, 2);
    CNetPeer *ppeerHost = g_netsession.PPeerForAddress(Member(0), 1, kpeerclassRemote);
    g_netsession.SetPeerSlot(ppeerHost, 0);
    g_netsession.m_ppeerHost = ppeerHost;
    CNetPeer *ppeerOther = g_netsession.PPeerForAddress(Member(1), 1, kpeerclassRemote);
    g_netsession.SetPeerSlot(ppeerOther, 1);

    g_netsession.UpdateMemberUse();
    EXPECT_FALSE(g_netsession.m_fPeerSweep);
    ppeerOther->m_fDisconnectRequest = true;
    g_netsession.UpdateMemberUse();
    EXPECT_TRUE(g_netsession.m_fPeerSweep);
    EXPECT_FALSE(ppeerOther->m_fDisconnectPending) << "a client disconnects only the host's peer";
    ppeerOther->m_fDisconnectRequest = false;
    ppeerOther->m_grfSlotMigration = 0b0010; // slot 1 splits off from us (slot 2)
    g_netsession.UpdateMemberUse();
    EXPECT_TRUE(g_netsession.m_fPeerSweep);
    ppeerOther->m_grfSlotMigration = 0b0110;
    g_netsession.m_fLeaveRequest = 1;
    g_netsession.UpdateMemberUse();
    EXPECT_TRUE(ppeerHost->m_fDisconnectPending);
    g_netsession.m_fLeaveRequest = 0;
}

TEST_F(MemberSlots, TheTableKeeperLeavesTheSlotsOfRemovedOrVanishedMembers)
{
    Assign(0);
    Assign(1);
    Assign(2);
    CNetPeer *ppeer1 = g_netsession.PPeerForAddress(Member(1), 101, kpeerclassRemote);
    g_netsession.SetPeerSlot(ppeer1, 1);
    g_netsession.RemovePeer(ppeer1);
    EXPECT_EQ(m_table.Entry(1).m_state, kmemberPresent) << "a table without its session object is nobody's";

    CSnapObject obj; // the session object, owned by the host (slot 0)
    m_table.m_psnapobj = &obj;
    CNetPeer *ppeer2 = g_netsession.PPeerForAddress(Member(2), 102, kpeerclassRemote);
    g_netsession.SetPeerSlot(ppeer2, 2);
    m_table.DropVanishedMembers();
    EXPECT_EQ(m_table.Entry(0).m_state, kmemberPresent) << "this machine";
    EXPECT_EQ(m_table.Entry(1).m_state, kmemberLeft) << "no peer stands for it";
    EXPECT_EQ(m_table.Entry(2).m_state, kmemberPresent);
    g_netsession.RemovePeer(ppeer2);
    EXPECT_EQ(m_table.Entry(2).m_state, kmemberLeft);
    EXPECT_EQ(g_netsession.m_cpeer, 0);
    EXPECT_EQ(g_netsession.m_grfPeer, 0u);
    m_table.m_psnapobj = nullptr;
}

TEST(ReceiptWindows, SerialsBelowTheBaseAreReceivedAndOnlyRemoteWindowsGrow)
{
    CNetSession &session = g_netsession;
    session.m_stateConnection = 3;
    session.m_idMachineLocal = 0;
    CNetReceipts &receipts = session.m_receipts;
    receipts.Reset();
    const uint32_t idRemote5 = (2u << 28) | 5;
    receipts.MarkReceived(idRemote5);
    EXPECT_EQ(receipts.Window(2).m_serialLimit, 6);
    EXPECT_TRUE(receipts.FIsReceived(idRemote5));
    EXPECT_FALSE(receipts.FIsReceived(idRemote5 - 1));
    EXPECT_FALSE(receipts.FIsLocalDone(idRemote5)) << "a remote id inside its window";
    receipts.MarkReceived(200); // local slot 0, beyond its empty window
    EXPECT_EQ(receipts.Window(0).m_serialLimit, 0);
    receipts.Extend(0, 130);
    receipts.MarkReceived(129);
    EXPECT_TRUE(receipts.FIsLocalDone(129));
    EXPECT_EQ(receipts.m_cPendingLocal, 130);
    receipts.CloseWindow(2);
    EXPECT_TRUE(receipts.FIsReceived(idRemote5 - 1)) << "below the base";
    receipts.MarkReceived(idRemote5 - 1);
    EXPECT_EQ(receipts.Window(2).m_aw.size(), 0u);
    receipts.Reset();
}

} // namespace

namespace {

TEST(SessionComponentTypes, TheSlotTableAndAMembersRecordAreMadeForTheirOwner)
{
    CNetSession *psession = PNetSession();
    constexpr uint64_t kgrf = (1ull << kcomptypeMemberStatus) | (1ull << 7);
    CSnapObject *psnapobj = psession->PCreateSnapObject(kgrf, 4);
    ASSERT_NE(psnapobj, nullptr);
    ASSERT_EQ(psnapobj->m_ccomp, 2);
    EXPECT_EQ(psnapobj->m_apcomp[0]->m_type, kcomptypeMemberStatus) << "ascending type order";
    EXPECT_STREQ(psnapobj->m_apcomp[0]->PszName(), "CMemberStatusSnapshotComp");
    EXPECT_EQ(psnapobj->m_apcomp[0]->m_width, kcMemberEntry);
    EXPECT_STREQ(psnapobj->m_apcomp[1]->PszName(), "CClientNameSnapshotComp");
    EXPECT_EQ(PSessionMemberBySlot(4), psnapobj->m_apcomp[1]) << "listed under its owner's slot";
    EXPECT_TRUE(psnapobj->m_grf & kfSnapObjDiesWithOwner);
    EXPECT_EQ(psession->m_pcompMember, nullptr) << "a table is the session's only once linked or read";
    psession->DestroyObject(psnapobj);
    EXPECT_EQ(PSessionMemberBySlot(4), nullptr);
}

} // namespace
