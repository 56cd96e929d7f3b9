#include "ne/core/heap.h"
#include "ne/core/slotheap.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

std::vector<void *> AllocAll(CSlotHeap *pheap, int c)
{
    std::vector<void *> apv;
    for (int i = 0; i < c; ++i)
        apv.push_back(pheap->PvAlloc());
    return apv;
}

} // namespace

TEST(SlotHeap, StrideRoundsTheSlotUpToAtLeastEightByteAlignment)
{
    struct SCase
    {
        uint64_t cbAlign;
        int cbSlot;
        uint64_t cbStride;
        uint64_t cbAlignStored;
    };
    const SCase acase[] = {
        {1, 1, 8, 8},     {4, 516, 520, 8}, {8, 152, 152, 8}, {8, 24, 24, 8},
        {8, 48, 48, 8},   {8, 120, 120, 8}, {8, 32, 32, 8},   {64, 64, 64, 64},
        {16, 17, 32, 16}, {64, 1, 64, 64},  {8, 0, 8, 8},     {128, 300, 384, 128},
    };
    for (const SCase &c : acase) {
        CSlotHeap heap(MEMK_Unknown, 3, 0, CSlotHeap::s_cBlockUnbounded, "stride", 0, c.cbAlign, c.cbSlot);
        EXPECT_EQ(heap.m_cbStride, c.cbStride) << c.cbSlot << " / " << c.cbAlign;
        EXPECT_EQ(heap.m_cbAlign, c.cbAlignStored);
        EXPECT_EQ(heap.m_cbInitial, 3 * c.cbStride);
        for (void *pv : AllocAll(&heap, 3))
            EXPECT_EQ(reinterpret_cast<uintptr_t>(pv) % c.cbAlignStored, 0u);
    }
}

TEST(SlotHeap, StaticInitialiserConventionsBuildTheirHeaps)
{
    struct SCase
    {
        const char *pszName;
        memk memkHeap;
        int cSlotInitial;
        int cSlotGrow;
        int cBlockMax;
        uint8_t iFirst;
        uint64_t cbAlign;
        int cbSlot;
        const char *pszNameStored;
        int cBlockMaxStored;
        int cBlockReserved;
    };
    const SCase acase[] = {
        {"CPtrSet::SPage", MEMK_SlotHeap, 1024, 1024, 2147483647, 0, 64, 64, "CPtrSet::SPage", 2147483647, 1},
        {nullptr, MEMK_CSpliceEnv, 8192, 1024, 2147483647, 1, 8, 152, "CSpliceEnv", 2147483647, 1},
        {"CSpliceList", MEMK_Splice, 512, 256, 2147483647, 0, 8, 24, "CSpliceList", 2147483647, 1},
        {"CHitchManager::SHitch::s_slotheap", MEMK_Anim, 32, 32, 2147483647, 0, 8, 48,
         "CHitchManager::SHitch::s_slotheap", 2147483647, 1},
        {"CLeaderboardScore", MEMK_Leaderboard, 2048, 256, 2, 0, 8, 120, "CLeaderboardScore", 3, 3},
        {"CPathManager::SPortal", MEMK_Pathing, 20000, 500, 2147483647, 0, 8, 32, "CPathManager::SPortal",
         2147483647, 1},
        {"no initial", MEMK_Phys, 0, 16, 5, 0, 8, 32, "no initial", 5, 5},
    };
    for (const SCase &c : acase) {
        SCOPED_TRACE(c.pszNameStored);
        CSlotHeap heap(c.memkHeap, c.cSlotInitial, c.cSlotGrow, c.cBlockMax, c.pszName, c.iFirst, c.cbAlign,
                       c.cbSlot);
        EXPECT_STREQ(heap.m_pszName, c.pszNameStored);
        EXPECT_EQ(heap.m_aryBlock.m_memk, c.memkHeap);
        EXPECT_EQ(heap.m_cBlockMax, c.cBlockMaxStored);
        EXPECT_EQ(heap.m_aryBlock.m_cAlloc, c.cBlockReserved);
        EXPECT_EQ(heap.m_aryBlock.C(), c.cSlotInitial ? 1 : 0);
        EXPECT_EQ(heap.m_cSlot, c.cSlotInitial);
        EXPECT_EQ(heap.m_cSlotUsed, 0);
        EXPECT_EQ(heap.m_iFirst, c.iFirst);
        EXPECT_EQ(heap.m_cbGrow, uint64_t(c.cSlotGrow) * heap.m_cbStride);
    }
}

TEST(SlotHeap, EmptyFixedHeapReturnsNullAtOnce)
{
    CSlotHeap heap(MEMK_Unknown, 0, 0, CSlotHeap::s_cBlockUnbounded, nullptr, 0, 8, 16);
    EXPECT_EQ(heap.PvAlloc(), nullptr);
    EXPECT_EQ(heap.m_aryBlock.C(), 0);
    EXPECT_EQ(heap.m_cSlot, 0);
    EXPECT_STREQ(heap.m_pszName, "Unknown");
}

TEST(SlotHeap, ExhaustedFixedHeapReturnsNullUntilASlotIsFreed)
{
    CSlotHeap heap(MEMK_Unknown, 64, 0, CSlotHeap::s_cBlockUnbounded, "fixed", 0, 8, 40);
    std::vector<void *> apv = AllocAll(&heap, 64);
    std::set<void *> setpv(apv.begin(), apv.end());
    EXPECT_EQ(setpv.size(), 64u);
    EXPECT_EQ(setpv.count(nullptr), 0u);
    EXPECT_EQ(heap.m_cSlotUsed, 64);
    EXPECT_EQ(heap.PvAlloc(), nullptr);

    heap.Free(apv[17]);
    EXPECT_EQ(heap.m_cSlotUsed, 63);
    EXPECT_EQ(heap.PvAlloc(), apv[17]);
    EXPECT_EQ(heap.PvAlloc(), nullptr);
    EXPECT_EQ(heap.m_aryBlock.C(), 1);
}

TEST(SlotHeap, FreshBlockHandsOutSlotsInAddressOrderAndReusesLastFreedFirst)
{
    CSlotHeap heap(MEMK_Unknown, 8, 0, CSlotHeap::s_cBlockUnbounded, "order", 0, 16, 24);
    std::vector<void *> apv = AllocAll(&heap, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(apv[i], static_cast<uint8_t *>(heap.m_aryBlock[0]) + i * 32) << i;
    heap.Free(apv[2]);
    heap.Free(apv[5]);
    EXPECT_EQ(heap.PvAlloc(), apv[5]);
    EXPECT_EQ(heap.PvAlloc(), apv[2]);
}

TEST(SlotHeap, GrowingHeapAddsBlocksPastItsStatedMaximum)
{
    CSlotHeap heap(MEMK_Leaderboard, 4, 2, 1, "small max", 0, 8, 16);
    std::vector<void *> apv = AllocAll(&heap, 4 + 2 * 5);
    EXPECT_EQ(std::count(apv.begin(), apv.end(), nullptr), 0);
    EXPECT_EQ(heap.m_aryBlock.C(), 6);
    EXPECT_EQ(heap.m_cSlot, 14);
    EXPECT_EQ(heap.m_cSlotUsed, 14);
    EXPECT_EQ(heap.m_cBlockMax, 2);
}

TEST(SlotHeap, IndicesNumberTheInitialBlockThenTheGrowBlocks)
{
    CSlotHeap heap(MEMK_Unknown, 4, 2, CSlotHeap::s_cBlockUnbounded, "index", 1, 8, 24);
    std::vector<void *> apv = AllocAll(&heap, 8);
    ASSERT_EQ(heap.m_aryBlock.C(), 3);

    // Each block hands out its slots in address order, so allocation order is index order.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(heap.IndexFromSlot(apv[i]), i + 1) << i;
        EXPECT_EQ(heap.PSlotFromIndex(i + 1), apv[i]) << i;
    }
    EXPECT_EQ(heap.PSlotFromIndex(0), nullptr);
    EXPECT_EQ(heap.PSlotFromIndex(9), nullptr);
    EXPECT_EQ(heap.PSlotFromIndex(-5), nullptr);
    EXPECT_EQ(heap.IndexFromSlot(nullptr), 0);
    int nForeign = 0;
    EXPECT_EQ(heap.IndexFromSlot(&nForeign), 0);
    // A block of the same size from the default heap is not one of the heap's.
    void *pvOther = PvAllocAligned(2 * heap.m_cbStride, 8);
    EXPECT_EQ(heap.IndexFromSlot(pvOther), 0);
    MemFree(pvOther);
}

TEST(SlotHeap, IndicesOfHeapsWithoutAnInitialBlockOrWithoutGrowth)
{
    CSlotHeap heapGrowOnly(MEMK_Unknown, 0, 3, CSlotHeap::s_cBlockUnbounded, "grow only", 0, 8, 8);
    EXPECT_EQ(heapGrowOnly.PSlotFromIndex(0), nullptr);
    std::vector<void *> apv = AllocAll(&heapGrowOnly, 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(heapGrowOnly.IndexFromSlot(apv[i]), i);
        EXPECT_EQ(heapGrowOnly.PSlotFromIndex(i), apv[i]);
    }
    EXPECT_EQ(heapGrowOnly.PSlotFromIndex(6), nullptr);

    CSlotHeap heapFixed(MEMK_Unknown, 5, 0, CSlotHeap::s_cBlockUnbounded, "fixed", 0, 8, 8);
    EXPECT_NE(heapFixed.PSlotFromIndex(4), nullptr);
    EXPECT_EQ(heapFixed.PSlotFromIndex(5), nullptr);
}

TEST(SlotHeap, ResetKeepsOnlyTheInitialBlockInAddressOrder)
{
    CSlotHeap heap(MEMK_Unknown, 4, 2, CSlotHeap::s_cBlockUnbounded, "reset", 0, 8, 8);
    std::vector<void *> apvFirst = AllocAll(&heap, 4);
    AllocAll(&heap, 5);
    ASSERT_EQ(heap.m_cSlot, 10);

    heap.Reset();
    EXPECT_EQ(heap.m_cSlot, heap.m_cSlotInitial);
    EXPECT_EQ(heap.m_cSlotUsed, 0);
    EXPECT_EQ(heap.m_aryBlock.C(), 1);
    EXPECT_EQ(AllocAll(&heap, 4), apvFirst);
    // Growth works again after the reset.
    EXPECT_NE(heap.PvAlloc(), nullptr);
    EXPECT_EQ(heap.m_aryBlock.C(), 2);
}

TEST(SlotHeap, ResetWithoutInitialBlockLeavesNoSlots)
{
    CSlotHeap heap(MEMK_Unknown, 0, 4, CSlotHeap::s_cBlockUnbounded, "reset", 0, 8, 8);
    AllocAll(&heap, 6);
    heap.Reset();
    EXPECT_EQ(heap.m_cSlot, 0);
    EXPECT_EQ(heap.m_aryBlock.C(), 0);
    EXPECT_EQ(heap.m_pvFree, nullptr);
    EXPECT_NE(heap.PvAlloc(), nullptr);
    EXPECT_EQ(heap.m_cSlot, 4);
}

TEST(SlotHeap, DestroyingTwiceFreesTheBlocksOnce)
{
    CSlotHeap heap(MEMK_Unknown, 4, 2, CSlotHeap::s_cBlockUnbounded, "destroy", 0, 8, 8);
    AllocAll(&heap, 7);
    heap.Destroy();
    EXPECT_EQ(heap.m_fDestroyed, 1);
    EXPECT_EQ(heap.m_cSlot, 0);
    EXPECT_EQ(heap.m_cSlotUsed, 0);
    EXPECT_EQ(heap.m_aryBlock.C(), 0);
    EXPECT_EQ(heap.m_aryBlock.m_pv, nullptr);
    heap.Destroy();
    EXPECT_EQ(heap.m_cSlot, 0);
    // A destroyed heap stays without slots; the destructor then does nothing.
    EXPECT_EQ(heap.PvAlloc(), nullptr);
    EXPECT_EQ(heap.m_aryBlock.C(), 0);
}

TEST(SlotHeap, FailedInitialBlockLeavesTheHeapDestroyed)
{
    CSlotHeap heap(MEMK_Unknown, 1 << 30, 4, CSlotHeap::s_cBlockUnbounded, "huge", 0, 8, 1 << 30);
    EXPECT_EQ(heap.m_fDestroyed, 1);
    EXPECT_EQ(heap.m_cSlot, 0);
    EXPECT_EQ(heap.PvAlloc(), nullptr);
}

TEST(SlotHeap, SlotsKeepTheirContentsWhileInUse)
{
    CSlotHeap heap(MEMK_Unknown, 2, 2, CSlotHeap::s_cBlockUnbounded, "contents", 0, 8, 8);
    std::vector<void *> apv = AllocAll(&heap, 10);
    for (size_t i = 0; i < apv.size(); ++i)
        std::memcpy(apv[i], &i, sizeof(i));
    for (size_t i = 0; i < apv.size(); i += 2)
        heap.Free(apv[i]);
    for (size_t i = 1; i < apv.size(); i += 2) {
        size_t n = 0;
        std::memcpy(&n, apv[i], sizeof(n));
        EXPECT_EQ(n, i);
    }
    EXPECT_EQ(heap.m_cSlotUsed, 5);
}
