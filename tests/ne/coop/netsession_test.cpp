#include "ne/coop/netobjref.h"
#include "ne/coop/netsession.h"
#include "ne/coop/slotheaps.h"
#include "ne/coop/snapobject.h"
#include "ne/core/bitstream.h"
#include "ne/object/lo.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// What a subscriber does when its event comes: log itself, then maybe end
// another subscription.
struct SSubscriber
{
    std::vector<int> *pacall;
    int n;
    int *phsubToEnd;
};

void OnEvent(CSnapObject *, void *pvData)
{
    SSubscriber *psub = static_cast<SSubscriber *>(pvData);
    psub->pacall->push_back(psub->n);
    if (psub->phsubToEnd && *psub->phsubToEnd != -1) {
        PNetSession()->UnsubscribeSnapshotEvent(*psub->phsubToEnd);
        *psub->phsubToEnd = -1;
    }
}

TEST(NetSession, SubscribersAreCalledInOrderAndMayEndTheNextOne)
{
    CNetSession &session = *PNetSession();
    const int cUsedBefore = g_slotheapSnapshotEventSubscription.m_cSlotUsed;
    CSnapObject snap;
    snap.m_id = 0x50000001u;
    std::vector<int> acall;
    int ahsub[4] = {-1, -1, -1, -1};
    SSubscriber asub[4] = {
        {&acall, 0, nullptr}, {&acall, 1, &ahsub[2]}, {&acall, 2, nullptr}, {&acall, 3, nullptr}};
    for (int i = 0; i < 4; ++i)
        ahsub[i] = session.SubscribeSnapshotEvent(i == 3 ? 1 : 0, snap.m_id, OnEvent, &asub[i]);
    EXPECT_EQ(g_slotheapSnapshotEventSubscription.m_cSlotUsed, cUsedBefore + 4);

    session.NotifySnapshotEvent(0, &snap);
    EXPECT_EQ(acall, (std::vector<int>{0, 1})); // 2 was ended by 1; 3 has another kind

    const int hsubStale = ahsub[2];
    for (int i = 0; i < 4; ++i)
        session.UnsubscribeSnapshotEvent(ahsub[i]);
    session.UnsubscribeSnapshotEvent(hsubStale); // returned already: ignored
    session.UnsubscribeSnapshotEvent(1 << 20);   // never handed out
    EXPECT_EQ(g_slotheapSnapshotEventSubscription.m_cSlotUsed, cUsedBefore);
    acall.clear();
    session.NotifySnapshotEvent(0, &snap);
    EXPECT_TRUE(acall.empty());
}

TEST(NetSession, DuplicateIdsKeepTheFirstObject)
{
    CNetSession &session = *PNetSession();
    CSnapObject snapA, snapB;
    snapA.m_id = snapB.m_id = 0x60000002u;
    EXPECT_TRUE(session.InsertObject(&snapA, "registerDyn"));
    EXPECT_FALSE(session.InsertObject(&snapB, "RemoteAdd"));
    EXPECT_EQ(session.PSnapObjectById(0x60000002u), &snapA);
    EXPECT_EQ(PObjectByNetId(0x60000002u), nullptr); // not bound yet
    session.RemoveFromObjectTable(0x60000002u);
    EXPECT_EQ(session.PSnapObjectById(0x60000002u), nullptr);
}

TEST(NetObjId, ReadingIdsRaisesTheHighWaterOfDynamicSlotsOnly)
{
    CNetSession &session = *PNetSession();
    for (uint32_t &n : session.m_anSerialHighWater)
        n = 0;
    const uint32_t aw[5] = {0, 0x30000006u, 0x8000ffffu + 1, 0xc0000010u, 0x30000002u};
    CBitReader reader(aw, 5);
    EXPECT_EQ(NetReadObjId(reader), -1);
    EXPECT_EQ(NetReadObjId(reader), 0x30000005);
    EXPECT_EQ(NetReadObjId(reader), int32_t(0x8000ffffu));
    EXPECT_EQ(NetReadObjId(reader), int32_t(0xc000000fu)); // nibble 12: no slot, no counter
    EXPECT_EQ(NetReadObjId(reader), 0x30000001);
    const uint32_t anExpected[kcNetSlotNibble] = {0, 0, 0, 6, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < kcNetSlotNibble; ++i)
        EXPECT_EQ(session.m_anSerialHighWater[i], anExpected[i]) << i;
    session.m_anSerialHighWater[3] = 0;
}

TEST(NetObjRef, NullReferenceIsOneBitAndAnyOtherFifty)
{
    CLo obj;
    SNetObjRef ref;
    EXPECT_TRUE(SNetObjRef::FCanSetFromPart(nullptr));
    EXPECT_FALSE(SNetObjRef::FCanSetFromPart(&obj));
    ref.SetFromPart(&obj);
    EXPECT_EQ(ref.m_id, -1);

    uint32_t aw[3] = {};
    CBitWriter writer(aw, 2);
    ref.Write(writer);
    EXPECT_EQ(writer.m_cbitTotal, 1);
    const SNetObjRef refSet = {0x12345678, 0x1abcd};
    refSet.Write(writer);
    EXPECT_EQ(writer.m_cbitTotal, 1 + 50);
    writer.AlignToWord();
    CBitReader reader(aw, 2);
    EXPECT_EQ(reader.ReadBits(1), 1u);
    EXPECT_EQ(reader.ReadBits(1), 0u);
    EXPECT_EQ(reader.ReadBits(32), 0x12345678u);
    EXPECT_EQ(reader.ReadBits(17), 0x1abcdu);
    EXPECT_EQ(NetIdOf(nullptr), 0xffffffffu);
    EXPECT_EQ(NetIdOf(&obj), 0xffffffffu);
}

} // namespace

TEST(NetSession, TheRegistryHandlesTheScriptEventsOfObjects)
{
    auto psession = std::make_unique<CNetSession>();
    psession->BuildRegistry();
    for (int idEvent : {kidEventSpliceOwner, kidEventSpliceAll}) {
        ASSERT_NE(psession->m_aevent[idEvent].m_pfn, nullptr) << idEvent;
        EXPECT_STREQ(psession->m_aevent[idEvent].m_pszName, "Splice");
        EXPECT_EQ(psession->m_aevent[idEvent].m_grf, 0u);
    }
}
