#include "ne/coop/handlelist.h"
#include "ne/coop/netsession.h"
#include "ne/coop/slotheaps.h"
#include "ne/coop/snapobject.h"
#include "ne/core/bitstream.h"
#include "ne/object/lo.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Records every resolution the list reports.
class COwnerLog : public IHandleListOwner
{
public:
    void OnHandlesResolved(CHandleList *plist, const SAryHeader<CLo *> &aryObj) override
    {
        EXPECT_EQ(aryObj.C(), plist->C());
        m_aapobj.emplace_back(aryObj.begin(), aryObj.end());
    }
    CLo *POwner() override { return m_pobjOwner; }

    CLo m_objOwner;
    CLo *m_pobjOwner = &m_objOwner;
    std::vector<std::vector<CLo *>> m_aapobj;
};

// Replicated objects entered in the process's session for one test.
class HandleListTest : public testing::Test
{
protected:
    static constexpr uint32_t kidA = 0x10000005u;
    static constexpr uint32_t kidB = 0x20000009u;

    void SetUp() override
    {
        m_cSubscriptionBefore = g_slotheapSnapshotEventSubscription.m_cSlotUsed;
        m_snapA.m_id = kidA;
        m_snapB.m_id = kidB;
    }

    void TearDown() override
    {
        for (CSnapObject *psnap : m_apsnapInserted)
            Session().RemoveFromObjectTable(psnap->m_id);
        EXPECT_EQ(g_slotheapSnapshotEventSubscription.m_cSlotUsed, m_cSubscriptionBefore);
    }

    static CNetSession &Session() { return *PNetSession(); }

    // The object reaches this machine and is bound to its game object.
    void Arrive(CSnapObject &snap, CLo &obj)
    {
        snap.m_pGameObject = &obj;
        obj.m_psnapobj = &snap;
        ASSERT_TRUE(Session().InsertObject(&snap, "RemoteAdd"));
        m_apsnapInserted.push_back(&snap);
        Session().NotifySnapshotEvent(0, &snap);
    }

    int CSubscription() const
    {
        return g_slotheapSnapshotEventSubscription.m_cSlotUsed - m_cSubscriptionBefore;
    }

    int m_cSubscriptionBefore = 0;
    CSnapObject m_snapA, m_snapB;
    CLo m_objA, m_objB;
    std::vector<CSnapObject *> m_apsnapInserted;
    COwnerLog m_owner;
};

TEST_F(HandleListTest, WritesCountInItsRangeThenIdsPlusOneAndReadsThemBack)
{
    CHandleList list(&m_owner, 5);
    EXPECT_EQ(list.m_aryEntry.m_cAlloc, 5);
    CIntArray aryId;
    for (int32_t id : {7, -1, 0x30000005})
        aryId.Append(id);
    EXPECT_EQ(list.AssignIds(aryId), 3);

    uint32_t aw[8] = {};
    CBitWriter writer(aw, 7);
    writer.WriteHandleList(list);
    EXPECT_EQ(writer.m_cbitTotal, 3 + 3 * 32);
    ASSERT_EQ(writer.AlignToWord(), 4u);
    // 3 in 3 bits, then 8, 0 and 0x30000006 in 32 bits each.
    EXPECT_EQ(aw[0], 0x60000001u);
    EXPECT_EQ(aw[1], 0x00000000u);
    EXPECT_EQ(aw[2], 0x06000000u);
    EXPECT_EQ(aw[3], 0xc0000000u);

    Session().m_anSerialHighWater[3] = 0;
    CHandleList listIn(&m_owner, 5);
    CBitReader reader(aw, 4);
    listIn.ReadFrom(reader);
    ASSERT_EQ(listIn.C(), 3);
    EXPECT_EQ(listIn.IdAt(0), 7);
    EXPECT_EQ(listIn.IdAt(1), -1);
    EXPECT_EQ(listIn.IdAt(2), 0x30000005);
    EXPECT_EQ(listIn.IdAt(3), -1);
    EXPECT_EQ(listIn.IdAt(-1), -1);
    EXPECT_EQ(Session().m_anSerialHighWater[3], 6u);
    EXPECT_TRUE(m_owner.m_aapobj.empty()); // reading does not refresh
}

TEST_F(HandleListTest, ACountAboveTheMaximumEmptiesTheListAndMarksTheStreamBad)
{
    CHandleList list(&m_owner, 2);
    CIntArray aryId;
    aryId.Append(int32_t(kidA));
    list.AssignIds(aryId);
    list.Refresh(); // subscribes: the object is not here
    EXPECT_EQ(CSubscription(), 1);

    const uint32_t aw[2] = {0xc0000000u, 0xffffffffu}; // count 3 for a maximum of 2
    CBitReader reader(aw, 2);
    list.ReadFrom(reader);
    EXPECT_TRUE(reader.FBad());
    EXPECT_EQ(list.C(), 0);
    EXPECT_EQ(CSubscription(), 0);
}

TEST_F(HandleListTest, LateIdsResolveWhenTheirObjectArrives)
{
    Arrive(m_snapA, m_objA);
    CHandleList list(&m_owner, 4);
    CIntArray aryId;
    for (uint32_t id : {kidA, kidB, 0xffffffffu, kidB})
        aryId.Append(int32_t(id));
    list.AssignIds(aryId);

    list.Refresh();
    ASSERT_EQ(m_owner.m_aapobj.size(), 1u);
    EXPECT_EQ(m_owner.m_aapobj[0], (std::vector<CLo *>{&m_objA, nullptr, nullptr, nullptr}));
    EXPECT_EQ(list.m_aryEntry[0].m_hsub, -1); // resolved: nothing to wait for
    EXPECT_NE(list.m_aryEntry[1].m_hsub, -1);
    EXPECT_EQ(list.m_aryEntry[2].m_hsub, -1); // no id
    EXPECT_NE(list.m_aryEntry[3].m_hsub, -1);
    EXPECT_EQ(CSubscription(), 2);

    list.Refresh(); // waiting entries keep their one subscription
    EXPECT_EQ(CSubscription(), 2);

    Arrive(m_snapB, m_objB);
    // Each waiting entry's event refreshes the list once; the first already
    // sees the object everywhere.
    ASSERT_EQ(m_owner.m_aapobj.size(), 4u);
    EXPECT_EQ(m_owner.m_aapobj[2], (std::vector<CLo *>{&m_objA, &m_objB, nullptr, &m_objB}));
    EXPECT_EQ(m_owner.m_aapobj[3], m_owner.m_aapobj[2]);
    EXPECT_EQ(list.m_aryEntry[1].m_hsub, -1);
    EXPECT_EQ(list.m_aryEntry[3].m_hsub, -1);
    EXPECT_EQ(CSubscription(), 0);
}

TEST_F(HandleListTest, ClearingReplacingAndDestroyingEndTheSubscriptions)
{
    CIntArray aryId;
    aryId.Append(int32_t(kidA));
    aryId.Append(int32_t(kidB));
    {
        CHandleList list(&m_owner, 2);
        list.AssignIds(aryId);
        list.Refresh();
        EXPECT_EQ(CSubscription(), 2);
        list.Set(0, 0x40000001);
        EXPECT_EQ(CSubscription(), 1);
        EXPECT_EQ(list.IdAt(0), 0x40000001);
        list.Set(5, 1); // outside the list: ignored
        list.Clear();
        EXPECT_EQ(CSubscription(), 0);
        EXPECT_EQ(list.C(), 0);
        EXPECT_EQ(list.m_aryEntry.m_cAlloc, 2); // the buffer stays
        list.AssignIds(aryId);
        list.Refresh();
        EXPECT_EQ(CSubscription(), 2);
    }
    EXPECT_EQ(CSubscription(), 0);
    // An event for an id nobody waits for any more reaches no one.
    const size_t cCall = m_owner.m_aapobj.size();
    Arrive(m_snapA, m_objA);
    EXPECT_EQ(m_owner.m_aapobj.size(), cCall);
}

TEST_F(HandleListTest, OwnerBeingDestroyedOrMissingHearsNothing)
{
    CIntArray aryId;
    aryId.Append(int32_t(kidA));
    CHandleList list(&m_owner, 1);
    list.AssignIds(aryId);
    m_owner.m_objOwner.m_bFlags |= kfLoDestroying;
    list.Refresh();
    m_owner.m_pobjOwner = nullptr;
    list.Refresh();
    EXPECT_TRUE(m_owner.m_aapobj.empty());
    EXPECT_EQ(CSubscription(), 1); // the list still waits for its id

    CHandleList listNoListener(nullptr, 1);
    listNoListener.AssignIds(aryId);
    listNoListener.Refresh();
    EXPECT_EQ(CSubscription(), 2);
    list.Clear();
    listNoListener.Clear();
}

} // namespace
