#include "ne/core/ptrset.h"
#include "ne/core/refary.h"
#include "ne/core/slotheap.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Distinct registrable addresses p[1]..p[N].
struct SSlots
{
    void *apv[16] = {};
    void *P(int i) { return &apv[i]; }
};

std::vector<void *> EntriesOfPage(const CPtrSet::SPage *pPage)
{
    return std::vector<void *>(pPage->apv, pPage->apv + pPage->cEntry);
}

class PtrSetTest : public testing::Test
{
protected:
    void SetUp() override { m_cPageUsedStart = CPtrSet::PSlotHeapPage()->m_cSlotUsed; }
    void TearDown() override
    {
        m_set.Clear();
        EXPECT_EQ(CPtrSet::PSlotHeapPage()->m_cSlotUsed, m_cPageUsedStart);
    }
    int CPageUsed() const { return CPtrSet::PSlotHeapPage()->m_cSlotUsed - m_cPageUsedStart; }

    CPtrSet m_set;
    SSlots m_slots;
    int m_cPageUsedStart = 0;
};

TEST_F(PtrSetTest, EightEntriesFillTheInlinePlaceAPageOfSixAndANewHeadPage)
{
    for (int i = 1; i <= 8; ++i)
        m_set.Add(m_slots.P(i));
    EXPECT_EQ(m_set.m_pvFirst, m_slots.P(1));
    ASSERT_NE(m_set.m_pPage, nullptr);
    EXPECT_EQ(EntriesOfPage(m_set.m_pPage), (std::vector<void *>{m_slots.P(8)}));
    const CPtrSet::SPage *pPageFirst = m_set.m_pPage->pNext;
    ASSERT_NE(pPageFirst, nullptr);
    EXPECT_EQ(EntriesOfPage(pPageFirst), (std::vector<void *>{m_slots.P(2), m_slots.P(3), m_slots.P(4),
                                                              m_slots.P(5), m_slots.P(6), m_slots.P(7)}));
    EXPECT_EQ(pPageFirst->pNext, nullptr);
    EXPECT_EQ(CPageUsed(), 2);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m_set.m_pPage) % 64, 0u);
    EXPECT_EQ(m_set.m_pPage->apv[1], nullptr);
}

TEST_F(PtrSetTest, RemovingEmptiesPagesAndTheInlinePlaceIsRefilledOnlyByAdds)
{
    for (int i = 1; i <= 8; ++i)
        m_set.Add(m_slots.P(i));
    m_set.Remove(m_slots.P(8));
    EXPECT_EQ(CPageUsed(), 1);
    m_set.Remove(m_slots.P(1));
    EXPECT_EQ(m_set.m_pvFirst, nullptr);
    EXPECT_EQ(m_set.m_pPage->cEntry, 6);
    m_set.Add(m_slots.P(9));
    EXPECT_EQ(m_set.m_pvFirst, m_slots.P(9));
    EXPECT_EQ(m_set.CEntry(), 7);
    // Removal moves the page's last entry into the hole.
    m_set.Remove(m_slots.P(3));
    EXPECT_EQ(EntriesOfPage(m_set.m_pPage),
              (std::vector<void *>{m_slots.P(2), m_slots.P(7), m_slots.P(4), m_slots.P(5), m_slots.P(6)}));
    EXPECT_EQ(m_set.m_pPage->apv[5], nullptr);
    // Absent entries change nothing.
    m_set.Remove(m_slots.P(3));
    m_set.Remove(m_slots.P(15));
    EXPECT_EQ(m_set.CEntry(), 6);
}

TEST_F(PtrSetTest, AHoleInAFullNonHeadPageIsNeverFilledByAdds)
{
    for (int i = 1; i <= 8; ++i)
        m_set.Add(m_slots.P(i));
    const CPtrSet::SPage *pPageOld = m_set.m_pPage->pNext;
    m_set.Remove(m_slots.P(4));
    EXPECT_EQ(pPageOld->cEntry, 5);
    for (int i = 9; i <= 14; ++i)
        m_set.Add(m_slots.P(i));
    EXPECT_EQ(pPageOld->cEntry, 5);
    EXPECT_EQ(m_set.m_pPage->cEntry, 1); // 8..13 filled the head, 14 opened a new one
    EXPECT_EQ(m_set.m_pPage->apv[0], m_slots.P(14));
    EXPECT_EQ(CPageUsed(), 3);
    for (int i = 1; i <= 14; ++i)
        EXPECT_EQ(m_set.FContains(m_slots.P(i)), i != 4) << i;
}

TEST_F(PtrSetTest, ReplaceOverwritesInPlaceAndReportsAnAbsentEntry)
{
    for (int i = 1; i <= 4; ++i)
        m_set.Add(m_slots.P(i));
    EXPECT_TRUE(m_set.Replace(m_slots.P(1), m_slots.P(10)));
    EXPECT_EQ(m_set.m_pvFirst, m_slots.P(10));
    EXPECT_TRUE(m_set.Replace(m_slots.P(3), m_slots.P(11)));
    EXPECT_EQ(m_set.m_pPage->apv[1], m_slots.P(11));
    EXPECT_FALSE(m_set.Replace(m_slots.P(3), m_slots.P(12)));
    EXPECT_FALSE(m_set.FContains(m_slots.P(12)));
    EXPECT_EQ(m_set.CEntry(), 4);
}

TEST_F(PtrSetTest, NullIsNeverRegistered)
{
    m_set.Add(nullptr);
    EXPECT_EQ(m_set.CEntry(), 0);
    m_set.Remove(nullptr);
    EXPECT_EQ(m_set.CEntry(), 0);
}

// A watcher that, as the engine's watchers do, takes its own entry out.
struct SWatcher : IPtrSetWatcher
{
    CPtrSet *pset = nullptr;
    void *pvTargetSeen = nullptr;
    bool fRemovesItself = true;
    void *PvEntry()
    {
        return reinterpret_cast<void *>(reinterpret_cast<uintptr_t>(this) | CPtrSet::kgrfWatcher);
    }
    void OnTargetGone(void *pvTarget) override
    {
        pvTargetSeen = pvTarget;
        if (fRemovesItself)
            pset->Remove(PvEntry());
    }
};

TEST_F(PtrSetTest, TheTargetsDeathNullsEveryHolderAndTellsEveryWatcher)
{
    int target = 0;
    void *apvHolder[10];
    SWatcher awatcher[3];
    awatcher[1].fRemovesItself = false; // must not hang the detach
    for (int i = 0; i < 10; ++i) {
        apvHolder[i] = &target;
        m_set.Add(&apvHolder[i]);
        if (i % 4 == 0) {
            SWatcher &watcher = awatcher[i / 4];
            watcher.pset = &m_set;
            m_set.Add(watcher.PvEntry());
        }
    }
    EXPECT_EQ(m_set.CEntry(), 13);
    m_set.DetachReferrers(&target);
    for (void *pv : apvHolder)
        EXPECT_EQ(pv, nullptr);
    for (SWatcher &watcher : awatcher)
        EXPECT_EQ(watcher.pvTargetSeen, &target);
    EXPECT_EQ(m_set.m_pvFirst, nullptr);
    EXPECT_EQ(m_set.m_pPage, nullptr);
    EXPECT_EQ(CPageUsed(), 0);
}

// A tracked object as the engine's objects carry their back-pointer set.
struct STarget
{
    CPtrSet referrers;
};

TEST_F(PtrSetTest, RefAryGrowthKeepsEveryTargetPointingAtTheCurrentSlot)
{
    std::vector<STarget> atarget(12);
    CRefAry<STarget> ary;
    for (int i = 0; i < 12; ++i)
        ary.Append(i == 5 ? nullptr : &atarget[i]);
    ary.Append(&atarget[0]); // one target held twice
    EXPECT_EQ(ary.m_cAlloc, 16);
    ary.SetCapacity(40);
    for (int i = 0; i < 12; ++i) {
        if (i == 5)
            continue;
        EXPECT_TRUE(atarget[i].referrers.FContains(&ary[i])) << i;
        EXPECT_EQ(atarget[i].referrers.CEntry(), i == 0 ? 2 : 1) << i;
    }
    EXPECT_TRUE(atarget[0].referrers.FContains(&ary[12]));

    // The target's death clears the array's slots.
    atarget[0].referrers.DetachReferrers(&atarget[0]);
    EXPECT_EQ(ary[0], nullptr);
    EXPECT_EQ(ary[12], nullptr);
    EXPECT_EQ(ary[1], &atarget[1]);

    ary.Clear();
    for (STarget &target : atarget)
        EXPECT_EQ(target.referrers.CEntry(), 0);
}

TEST_F(PtrSetTest, RefAryUnregistersItsSlotsWhenItDies)
{
    STarget target;
    {
        CRefAry<STarget> ary;
        for (int i = 0; i < 9; ++i)
            ary.Append(&target);
        EXPECT_EQ(target.referrers.CEntry(), 9);
    }
    EXPECT_EQ(target.referrers.CEntry(), 0);
    EXPECT_EQ(target.referrers.m_pPage, nullptr);
}

TEST_F(PtrSetTest, RefAryAllNullUntilOneSlotHoldsATarget)
{
    CRefAry<STarget> ary;
    EXPECT_TRUE(ary.FAllNull()); // empty
    ary.Append(nullptr);
    ary.Append(nullptr);
    EXPECT_TRUE(ary.FAllNull());
    STarget target;
    ary.Append(&target);
    EXPECT_FALSE(ary.FAllNull());
    ary.Clear();
    EXPECT_TRUE(ary.FAllNull());
}

TEST_F(PtrSetTest, RefAryRemoveRangeMovesTheLastSlotsInAndKeepsEveryRegistrationTrue)
{
    const struct
    {
        int iFirst;
        int c;
        std::vector<int> aiExpected; // targets left, by index; -1 for null
    } acase[] = {
        {1, 1, {0, 4, 2, 3}},
        {0, 5, {}},
        {1, 3, {0, 4}},
        {3, 2, {0, 1, 2}},
        {0, 2, {4, 3, 2}},
    };
    for (const auto &c : acase) {
        std::vector<STarget> atarget(5);
        CRefAry<STarget> ary;
        for (STarget &target : atarget)
            ary.Append(&target);
        EXPECT_EQ(ary.RemoveRangeUnordered(c.iFirst, c.c), int(c.aiExpected.size()));
        ASSERT_EQ(ary.C(), int(c.aiExpected.size()));
        for (int i = 0; i < ary.C(); ++i)
            EXPECT_EQ(ary[i], &atarget[size_t(c.aiExpected[size_t(i)])]) << c.iFirst << "+" << c.c;
        // Each target is registered exactly at the slot that holds it.
        for (STarget &target : atarget) {
            int cHeld = 0;
            for (int i = 0; i < ary.C(); ++i) {
                if (ary[i] == &target) {
                    ++cHeld;
                    EXPECT_TRUE(target.referrers.FContains(&ary.m_pv[i]));
                }
            }
            EXPECT_EQ(target.referrers.CEntry(), cHeld);
        }
    }
}

TEST_F(PtrSetTest, RefAryOrderedRemovalKeepsTheOrderAndEveryRegistrationTrue)
{
    // Targets 0..3 with target 1 held twice and one null slot: {0, 1, null, 2, 1, 3}.
    const struct
    {
        int i;
        std::vector<int> aiExpected; // -1 for null
    } acase[] = {
        {0, {1, -1, 2, 1, 3}},
        {1, {0, -1, 2, 1, 3}},
        {2, {0, 1, 2, 1, 3}},
        {5, {0, 1, -1, 2, 1}},
    };
    for (const auto &c : acase) {
        std::vector<STarget> atarget(4);
        CRefAry<STarget> ary;
        for (int it : {0, 1, -1, 2, 1, 3})
            ary.Append(it < 0 ? nullptr : &atarget[size_t(it)]);
        ary.RemoveAtOrdered(c.i);
        ASSERT_EQ(ary.C(), int(c.aiExpected.size())) << c.i;
        for (int i = 0; i < ary.C(); ++i) {
            const int it = c.aiExpected[size_t(i)];
            EXPECT_EQ(ary[i], it < 0 ? nullptr : &atarget[size_t(it)]) << c.i << " at " << i;
            if (it >= 0) {
                EXPECT_TRUE(atarget[size_t(it)].referrers.FContains(&ary.m_pv[i])) << c.i << " at " << i;
            }
        }
        for (int it = 0; it < 4; ++it) {
            int cHeld = 0;
            for (int i = 0; i < ary.C(); ++i)
                cHeld += ary[i] == &atarget[size_t(it)];
            EXPECT_EQ(atarget[size_t(it)].referrers.CEntry(), cHeld) << c.i << " target " << it;
        }
    }
}

TEST_F(PtrSetTest, RefAryTargetsDeathLeavesANullSlotAndTheCount)
{
    auto *ptarget = new STarget;
    STarget targetOther;
    CRefAry<STarget> ary;
    ary.Append(&targetOther);
    ary.Append(ptarget);
    ary.Append(&targetOther);
    ptarget->referrers.DetachReferrers(ptarget);
    delete ptarget;
    EXPECT_EQ(ary.C(), 3);
    EXPECT_EQ(ary[1], nullptr);
    ary.RemoveRangeUnordered(1, 1); // a null slot is filled from the end
    EXPECT_EQ(ary[1], &targetOther);
    EXPECT_EQ(targetOther.referrers.CEntry(), 2);
}

TEST(PtrSetHeap, PagesComeFromTheNamedSlotHeapOfCacheLines)
{
    const CSlotHeap *pheap = CPtrSet::PSlotHeapPage();
    EXPECT_STREQ(pheap->m_pszName, "CPtrSet::SPage");
    EXPECT_EQ(pheap->m_cbStride, 64u);
    EXPECT_EQ(pheap->m_cbAlign, 64u);
    EXPECT_EQ(pheap->m_cSlotInitial, 1024);
    EXPECT_EQ(pheap->m_cSlotGrow, 1024);
    EXPECT_EQ(pheap->m_aryBlock.m_memk, MEMK_SlotHeap);
}

} // namespace
