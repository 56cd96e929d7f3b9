#include "ne/coop/snapobject.h"
#include "ne/core/bitstream.h"
#include "ne/object/rosterrole.h"
#include "ne/reflect/classfactory.h"
#include "ne/world/roster.h"
#include "ne/world/rostersnapcomp.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

CRosterRole *PNewRole(CRoster *proster, const SRosterRoleRecord *prec, int irec)
{
    return PRosterRoleNew(proster, prec, irec);
}

bool FAnyName(uint64_t)
{
    return true;
}

SDirtyBlock Block(uint32_t grf)
{
    SDirtyBlock block;
    block.Set(kcomptypeRoster);
    block.m_grfBits = grf;
    return block;
}

// A replicated roster whose definition has cRec role records, with its component; owned here
// (the host) or by another machine.
struct SRosterSnap
{
    SRosterSnap(int cRec, bool fHost)
    {
        arec.resize(size_t(cRec));
        for (int i = 0; i < cRec; ++i)
            arec[size_t(i)].m_idRoleName = uint64_t(100 + i);
        auto *pdata = static_cast<SRosterData *>(PvCreateClassInstance(kcidRosterData, nullptr));
        pdata->m_arolerec = arec.data();
        pdata->m_crolerec = cRec;
        roster.SetDefinition(pdata);
        if (!fHost) {
            roster.m_replicationMode = 1;
            snapobj.m_idMachineOwner = 1;
        }
        snapobj.BindGameObject(&roster);
        roster.m_psnapobj = &snapobj;
        pcomp = std::make_unique<CRosterSnapshotComp>(&snapobj, &roster);
        snapobj.FAddComp(pcomp.get());
        pcomp->m_grfPeerSubscribed = 1;
    }
    ~SRosterSnap() { roster.m_psnapobj = nullptr; }

    std::vector<SRosterRoleRecord> arec;
    CSnapObject snapobj;
    CRoster roster;
    std::unique_ptr<CRosterSnapshotComp> pcomp;
};

struct SRosterSnapFixture : ::testing::Test
{
    SRosterSnapFixture()
    {
        m_linksSaved = g_rostercastlinks;
        g_rostercastlinks = {&FAnyName, &PNewRole, nullptr, nullptr, nullptr};
    }
    ~SRosterSnapFixture() override { g_rostercastlinks = m_linksSaved; }

    // The bits one block writes, left-aligned in the first word.
    static uint32_t WordOfBlock(CRosterSnapshotComp *pcomp, uint32_t grf, int *pcbit)
    {
        uint32_t aw[8] = {};
        CBitWriter writer(aw, 7);
        pcomp->Write(writer, Block(grf));
        *pcbit = writer.m_cbitTotal;
        writer.AlignToWord();
        return aw[0];
    }

    SRosterCastLinks m_linksSaved;
};

TEST_F(SRosterSnapFixture, EachDirtyBlockWritesItsFieldsBitForBit)
{
    SRosterSnap host(3, true);
    CRosterSnapshotComp *pcomp = host.pcomp.get();
    ASSERT_EQ(pcomp->CEntry(), 3);
    const uint8_t astate[] = {1, 2, 3}, aflag[] = {1, 0, 1};
    for (int i = 0; i < 3; ++i) {
        pcomp->SetState(i, astate[i]);
        pcomp->SetFlag(i, aflag[i]);
    }
    pcomp->SetMemberId(0, 5);
    pcomp->SetMemberId(2, 7);

    const struct
    {
        uint32_t grf;
        int32_t arena;
        int cbit;
        uint32_t w;
        const char *psz;
    } acase[] = {
        {kfRosterSnapCount, 0, 16, 0x00030000u, "count 3 in 16 bits"},
        {kfRosterSnapStates, 0, 6, 0x6c000000u, "states 01 10 11"},
        {kfRosterSnapFlags, 0, 3, 0xa0000000u, "flags 1 0 1"},
        {kfRosterSnapArena, -1, 2, 0x00000000u, "arena -1 as 0"},
        {kfRosterSnapArena, 2, 2, 0xc0000000u, "arena 2 as 3"},
        {kfRosterSnapArena, 0, 2, 0x40000000u, "arena 0 as 1"},
        // The count of at most 3 in 2 bits, then id + 1 in 32 bits: 6 from the third bit on.
        {kfRosterSnapMembers, 0, 2 + 3 * 32, 0xc0000001u, "member count 3 and the first id"},
    };
    for (const auto &c : acase) {
        pcomp->m_arena = c.arena;
        int cbit = 0;
        EXPECT_EQ(WordOfBlock(pcomp, c.grf, &cbit), c.w) << c.psz;
        EXPECT_EQ(cbit, c.cbit) << c.psz;
    }
}

TEST_F(SRosterSnapFixture, AllBlocksRoundTripToAPeer)
{
    SRosterSnap host(3, true);
    host.pcomp->SetState(1, 2);
    host.pcomp->SetFlag(2, 1);
    host.pcomp->SetMemberId(1, 0x20000004);
    host.pcomp->SetArena(2);
    EXPECT_EQ(host.pcomp->BlockFor(0).GetBits(),
              kfRosterSnapStates | kfRosterSnapFlags | kfRosterSnapMembers | kfRosterSnapArena);

    uint32_t aw[16] = {};
    CBitWriter writer(aw, 15);
    const SDirtyBlock block = Block(0x1f);
    host.pcomp->Write(writer, block);
    const int cw = int(writer.AlignToWord());

    SRosterSnap peer(3, false);
    CBitReader reader(aw, cw);
    peer.pcomp->Read(reader, block);
    EXPECT_FALSE(reader.FBad());
    ASSERT_EQ(peer.pcomp->CEntry(), 3);
    EXPECT_EQ(peer.pcomp->m_aryentry[1].m_state, 2);
    EXPECT_EQ(peer.pcomp->m_aryentry[2].m_flag, 1);
    EXPECT_EQ(peer.pcomp->m_aryentry[0].m_state, 0);
    EXPECT_EQ(peer.pcomp->m_handles.IdAt(1), 0x20000004);
    EXPECT_EQ(peer.pcomp->m_handles.IdAt(0), -1);
    EXPECT_EQ(peer.pcomp->m_arena, 2);
    EXPECT_EQ(peer.pcomp->m_grfChanged, 0x1fu);
}

TEST_F(SRosterSnapFixture, CountAboveTheRoleRecordsIsRefusedAndAShortPacketStops)
{
    SRosterSnap host(4, true);
    uint32_t aw[8] = {};
    CBitWriter writer(aw, 7);
    host.pcomp->Write(writer, Block(kfRosterSnapCount | kfRosterSnapStates));
    const int cw = int(writer.AlignToWord());

    SRosterSnap peer(3, false);
    peer.pcomp->m_aryentry[0].m_state = 2;
    CBitReader reader(aw, cw);
    peer.pcomp->Read(reader, Block(kfRosterSnapCount | kfRosterSnapStates));
    EXPECT_TRUE(reader.FBad());
    EXPECT_EQ(peer.pcomp->CEntry(), 3) << "the refused count leaves the entries";
    EXPECT_EQ(peer.pcomp->m_aryentry[0].m_state, 2);
    EXPECT_EQ(peer.pcomp->m_grfChanged, 0u);

    // Members and states cut off by the end of the packet: the reader stops at its bad flag
    // and nothing of the packet is taken as received.
    const uint32_t awShort[1] = {0x0003c000u}; // count 3, member count 3, then one word short
    CBitReader readerShort(awShort, 1);
    peer.pcomp->Read(readerShort, Block(kfRosterSnapCount | kfRosterSnapMembers | kfRosterSnapStates));
    EXPECT_TRUE(readerShort.FBad());
    EXPECT_EQ(peer.pcomp->CEntry(), 3);
    EXPECT_EQ(peer.pcomp->m_grfChanged, 0u);
}

TEST_F(SRosterSnapFixture, StatesReceivedBeforeTheSlotsAreAppliedWhenTheyAreBuilt)
{
    SRosterSnap peer(3, false);
    ASSERT_EQ(peer.roster.CSlot(), 0);
    const uint32_t aw[1] = {0x1c000000u}; // states 00 01 11
    CBitReader reader(aw, 1);
    peer.pcomp->Read(reader, Block(kfRosterSnapStates));
    peer.pcomp->Apply(); // no slots yet: nothing to apply to
    peer.roster.BuildSlots();
    ASSERT_EQ(peer.roster.CSlot(), 3);
    EXPECT_EQ(peer.roster.PRole(1)->m_state, 1);
    EXPECT_EQ(peer.roster.PRole(2)->m_state, 3);
    EXPECT_EQ(peer.roster.DeadCount(), 1);
    EXPECT_EQ(peer.roster.UndefeatedCount(), 1);
}

TEST_F(SRosterSnapFixture, HostRecountAndArenaMarkTheirBlocksAndAPeerTakesThem)
{
    SRosterSnap host(2, true);
    host.roster.BuildSlots();
    host.roster.InitCounts();
    host.pcomp->ClearDirty(0);
    host.roster.SetSlotState(host.roster.PRole(1), 3);
    EXPECT_EQ(host.pcomp->m_aryentry[1].m_state, 3);
    EXPECT_EQ(host.pcomp->BlockFor(0).GetBits(), kfRosterSnapStates);
    host.roster.SetArena(-1);
    EXPECT_EQ(host.pcomp->BlockFor(0).GetBits(), kfRosterSnapStates | kfRosterSnapArena);

    uint32_t aw[8] = {};
    CBitWriter writer(aw, 7);
    host.pcomp->Write(writer, host.pcomp->BlockFor(0));
    SRosterSnap peer(2, false);
    peer.roster.BuildSlots();
    CBitReader reader(aw, int(writer.AlignToWord()));
    peer.pcomp->Read(reader, host.pcomp->BlockFor(0));
    peer.pcomp->Apply();
    EXPECT_EQ(peer.roster.PRole(1)->m_state, 3);
    EXPECT_EQ(peer.roster.DeadCount(), 1);
    EXPECT_EQ(peer.roster.m_arena, -1);
    EXPECT_EQ(peer.pcomp->BlockFor(0).GetBits(), 0u) << "a peer sends nothing back";
}

} // namespace
