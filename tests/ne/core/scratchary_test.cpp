#include "ne/core/scratchary.h"

#include <cstdint>
#include <string>
#include <gtest/gtest.h>

namespace {

// Brackets a test in a scratch frame of the calling thread.
class ScratchAryTest : public testing::Test
{
protected:
    void SetUp() override { PAllocStack()->PushMark(); }
    void TearDown() override { PAllocStack()->PopMark(); }
};

TEST_F(ScratchAryTest, BindsToTheInnermostFrameAndTakesItsInitialCapacity)
{
    CScratchAry<int32_t> ary(5, MEMK_Pathing);
    EXPECT_EQ(ary.m_memk, MEMK_Pathing);
    EXPECT_EQ(ary.m_cAlloc, 5);
    EXPECT_EQ(ary.m_cMax, 0x7fffffff);
    EXPECT_EQ(ary.m_iFrame, PAllocStack()->CMark() - 1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ary.m_pv) % 16, 0u);
}

TEST_F(ScratchAryTest, GrowthFollowsTheScratchRuleAndKeepsElements)
{
    CScratchAry<uint64_t> ary;
    for (uint64_t i = 0; i < 600; ++i)
        ASSERT_NE(ary.Append(i * i), nullptr);
    EXPECT_EQ(ary.m_cAlloc, 641); // 8, 16, ..., 512, then 513 + 128
    ary.Grow(600);
    EXPECT_EQ(ary.m_cAlloc, 750);
    for (uint64_t i = 0; i < 600; ++i)
        ASSERT_EQ(ary[int(i)], i * i);
}

TEST_F(ScratchAryTest, SetCapacityInsideItsFrameKeepsElementsAndAfterANestedPushEmpties)
{
    CScratchAry<int32_t> ary;
    ary.SetCapacityInt(4);
    for (int32_t i = 0; i < 4; ++i)
        ary.Append(i + 1);
    ary.SetCapacityInt(20);
    ASSERT_EQ(ary.C(), 4);
    EXPECT_EQ(ary[3], 4);

    PAllocStack()->PushMark();
    ary.SetCapacityInt(40);
    EXPECT_EQ(ary.m_pv, nullptr);
    EXPECT_EQ(ary.C(), 0);
    EXPECT_EQ(ary.m_cAlloc, 0);
    EXPECT_EQ(ary.Append(7), nullptr);
    PAllocStack()->PopMark();
}

TEST_F(ScratchAryTest, AnArrayWhoseFrameWasPoppedCannotGrow)
{
    PAllocStack()->PushMark();
    CScratchAry<uint8_t> ary(8);
    PAllocStack()->PopMark();
    ary.SetCapacityByte(16);
    EXPECT_EQ(ary.m_cAlloc, 0);
    EXPECT_EQ(ary.C(), 0);
}

TEST_F(ScratchAryTest, FreeEmptiesWithoutTouchingTheStack)
{
    CScratchAry<uint8_t> ary(32);
    ary.Append(1);
    ary.Free();
    EXPECT_EQ(ary.m_pv, nullptr);
    EXPECT_EQ(ary.C(), 0);
    // Still bound: it may grow again in its frame.
    ASSERT_NE(ary.Append(2), nullptr);
    EXPECT_EQ(ary[0], 2);
}

TEST(ScratchAry, AnArrayMadeOutsideEveryFrameHoldsNoMemory)
{
    CScratchAry<int32_t> ary(16);
    EXPECT_EQ(ary.m_iFrame, -1);
    EXPECT_EQ(ary.m_pv, nullptr);
    EXPECT_EQ(ary.Append(1), nullptr);
    // Nor does it start growing once some later frame is open.
    PAllocStack()->PushMark();
    EXPECT_EQ(ary.Append(1), nullptr);
    PAllocStack()->PopMark();
}

} // namespace

TEST(ScratchAry, BoundedAppendsKeepOneByteForTheTerminator)
{
    CAllocStack *pstack = PAllocStack();
    ASSERT_NE(pstack, nullptr);
    pstack->PushMark();
    {
        CScratchAry<char> ach(6, MEMK_String);
        ach.AppendSzBounded("abc");
        EXPECT_EQ(ach.m_c, 3);
        ach.AppendBytesBounded(4, "defg");  // room for two more
        EXPECT_EQ(ach.m_c, 5);
        EXPECT_EQ(std::string(ach.m_pv, ach.m_c), "abcde");
        ach.AppendSzBounded("x");  // full: nothing
        ach.AppendBytesBounded(-1, "x");
        EXPECT_EQ(ach.m_c, 5);
        EXPECT_EQ(ach.m_cAlloc, 6);  // never grows
    }
    pstack->PopMark();
}
