#include "ne/core/ary.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct SGrowthCase
{
    int cNeeded;
    int cHeap;
    int cScratch;
};

TEST(AryGrowth, HeapAndScratchRulesGiveTheirCapacities)
{
    const SGrowthCase acase[] = {
        {-5, 8, 8},
        {0, 8, 8},
        {1, 8, 8},
        {8, 8, 8},
        {9, 16, 16},
        {17, 32, 32},
        {255, 256, 256},
        {256, 256, 256},
        {257, 512, 512},
        {511, 512, 512},
        {512, 512, 640},
        {513, 640, 641},
        {600, 640, 750},
        {640, 640, 800},
        {641, 768, 801},
        {1023, 1024, 1278},
        {1024, 1024, 1280},
        {1025, 1280, 1281},
        {3000, 3072, 3750},
        {0x40000001, 0x50000000, 0x50000001},
        // Saturates instead of overflowing.
        {0x7fffffff, 0x7fffffff, 0x7fffffff},
    };
    for (const SGrowthCase &c : acase) {
        EXPECT_EQ(CCapacityHeapRule(c.cNeeded), c.cHeap) << c.cNeeded;
        EXPECT_EQ(CCapacityScratchRule(c.cNeeded), c.cScratch) << c.cNeeded;
    }
}

TEST(AryGrowth, AppendingOneAtATimeStepsThroughTheHeapRule)
{
    CAry<int32_t> ary;
    std::vector<int> acCapacity;
    for (int i = 0; i < 1300; ++i) {
        int cBefore = ary.m_cAlloc;
        ary.AppendInt(i);
        if (ary.m_cAlloc != cBefore)
            acCapacity.push_back(ary.m_cAlloc);
    }
    const std::vector<int> acExpected = {8, 16, 32, 64, 128, 256, 512, 640, 768, 896, 1024, 1280, 1536};
    EXPECT_EQ(acCapacity, acExpected);
    for (int i = 0; i < ary.C(); ++i)
        ASSERT_EQ(ary[i], i);
}

TEST(AryGrowth, ReserveRaisesOnlyAndFollowsTheRule)
{
    CAry<void *> ary;
    ary.ReservePtr(1);
    EXPECT_EQ(ary.m_cAlloc, 8);
    ary.ReservePtr(600);
    EXPECT_EQ(ary.m_cAlloc, 640);
    void *pvBuffer = ary.m_pv;
    ary.ReservePtr(300);
    EXPECT_EQ(ary.m_cAlloc, 640);
    EXPECT_EQ(ary.m_pv, pvBuffer);
    ary.ReservePtr(1025);
    EXPECT_EQ(ary.m_cAlloc, 1280);
}

TEST(Ary, LayoutAndDefaults)
{
    CAry<uint8_t> ary;
    EXPECT_EQ(ary.m_pv, nullptr);
    EXPECT_EQ(ary.m_memk, MEMK_Ary);
    EXPECT_EQ(ary.m_nZero, 0);
    CAry<uint8_t> aryHash(MEMK_Hash);
    EXPECT_EQ(aryHash.m_memk, MEMK_Hash);
}

struct alignas(16) SVec4Rec
{
    float af[4];
};

TEST(Ary, BuffersAreAligned16AndKeepElementsAcrossCapacityChanges)
{
    CAry<SVec4Rec> ary;
    for (int i = 0; i < 40; ++i) {
        SVec4Rec *prec = ary.Append16();
        *prec = {{float(i), 0, 0, 0}};
        ASSERT_EQ(reinterpret_cast<uintptr_t>(ary.m_pv) % 16, 0u);
    }
    ary.SetCapacity16(100);
    EXPECT_EQ(ary.m_cAlloc, 100);
    ASSERT_EQ(ary.C(), 40);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(ary[i].af[0], float(i));

    CAry<uint8_t> aryByte;
    aryByte.SetCapacityByte(3);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aryByte.m_pv) % 16, 0u);
    aryByte.SetCapacityByte(0);
    EXPECT_EQ(aryByte.m_pv, nullptr);
}

TEST(Ary, SetCapacityBelowTheCountKeepsOnlyWhatFits)
{
    CAry<int32_t> ary;
    for (int i = 0; i < 10; ++i)
        ary.AppendInt(i);
    ary.SetCapacityInt(4);
    ASSERT_EQ(ary.C(), 4);
    EXPECT_EQ(ary[3], 3);
}

TEST(Ary, AppendingAnElementOfTheSameArrayWhileItGrowsStoresItsValue)
{
    CAry<uint64_t> ary;
    for (uint64_t i = 0; i < 8; ++i)
        ary.Append(i + 100);
    ASSERT_EQ(ary.m_cAlloc, 8);
    ary.Append(ary[2]); // reallocates: the source slot is freed meanwhile
    EXPECT_EQ(ary[8], 102u);
}

TEST(Ary, AppendBytesAndTextsLeaveNoTerminator)
{
    CAry<char> ary;
    ary.AppendSz("abc");
    ary.AppendBytes(2, "de");
    ary.AppendSz(nullptr);
    ary.AppendBytes(0, nullptr);
    ASSERT_EQ(ary.C(), 5);
    EXPECT_EQ(std::string(ary.begin(), ary.end()), "abcde");
    EXPECT_EQ(ary.m_cAlloc, 8);
}

TEST(Ary, HashU64IsFnv1OverTheElements)
{
    CAry<uint64_t> ary;
    EXPECT_EQ(ary.HashU64(), 0xcbf29ce484222325ull);
    ary.Append(0);
    EXPECT_EQ(ary.HashU64(), 0xcbf29ce484222325ull * 0x100000001b3ull);
    ary.Append(7);
    uint64_t h = (0xcbf29ce484222325ull * 0x100000001b3ull) * 0x100000001b3ull ^ 7;
    EXPECT_EQ(ary.HashU64(), h);
}

int CompareInt(const int32_t *pa, const int32_t *pb)
{
    return *pa < *pb ? -1 : (*pa > *pb ? 1 : 0);
}

TEST(Ary, FIsSortedAcceptsEqualNeighboursAndRejectsADescent)
{
    CAry<int32_t> ary;
    EXPECT_TRUE(ary.FIsSorted(CompareInt));
    for (int32_t n : {1, 2, 2, 5})
        ary.AppendInt(n);
    EXPECT_TRUE(ary.FIsSorted(CompareInt));
    ary.AppendInt(4);
    EXPECT_FALSE(ary.FIsSorted(CompareInt));
}

TEST(Ary, CopyFromBuildsAnExactlySizedArray)
{
    const uint32_t au[] = {4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    SRecordAry ary(MEMK_Hash);
    ary.Append(99);
    ary.CopyFrom(au, au + 10);
    EXPECT_EQ(ary.m_cAlloc, 10);
    EXPECT_EQ(ary.m_memk, MEMK_Ary);
    ASSERT_EQ(ary.C(), 10);
    EXPECT_EQ(ary[9], 13u);
}

TEST(Ary, MoveLeavesTheSourceEmpty)
{
    CAry<int32_t> ary;
    ary.AppendInt(3);
    CAry<int32_t> aryOther(static_cast<CAry<int32_t> &&>(ary));
    EXPECT_EQ(ary.m_pv, nullptr);
    EXPECT_EQ(ary.C(), 0);
    ASSERT_EQ(aryOther.C(), 1);
    EXPECT_EQ(aryOther[0], 3);
}

// A counted object as the engine's objects count: the count right after the
// virtual table, deletion through the virtual destructor.
struct SCounted
{
    virtual ~SCounted() { ++*pcDeleted; }
    int32_t refcount = 0;
    int *pcDeleted;
    explicit SCounted(int *pc) : pcDeleted(pc) {}
};

TEST(RefPtrArray, GrowKeepsEachObjectsCountAndClearDropsIt)
{
    int cDeleted = 0;
    std::vector<SCounted *> apobj;
    CRefPtrArray<SCounted> ary;
    for (int i = 0; i < 9; ++i) {
        apobj.push_back(new SCounted(&cDeleted));
        ++apobj.back()->refcount; // the test's own reference
        ary.Append(i == 4 ? nullptr : apobj.back());
    }
    EXPECT_EQ(ary.m_cAlloc, 16);
    ary.Grow(40);
    EXPECT_EQ(ary.m_cAlloc, 40);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(ary[i], i == 4 ? nullptr : apobj[i]);
        EXPECT_EQ(apobj[i]->refcount, i == 4 ? 1 : 2);
    }
    EXPECT_EQ(cDeleted, 0);
    ary.Clear();
    EXPECT_EQ(cDeleted, 0);
    for (SCounted *pobj : apobj) {
        EXPECT_EQ(pobj->refcount, 1);
        delete pobj;
    }
}

TEST(RefPtrArray, ClearDeletesObjectsItHeldTheLastReferenceTo)
{
    int cDeleted = 0;
    {
        CRefPtrArray<SCounted> ary;
        ary.Append(new SCounted(&cDeleted));
        ary.Append(new SCounted(&cDeleted));
    }
    EXPECT_EQ(cDeleted, 2);
}

} // namespace
