#include "ne/core/allocstack.h"
#include "ne/core/bitset.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

std::vector<int> SetBits(const CBitSet &set)
{
    std::vector<int> ai;
    set.ForEachSet([&](int i) { ai.push_back(i); });
    return ai;
}

TEST(BitSet, SetRangeOverWholeWordsFillsThem)
{
    CBitSet set;
    set.Resize(256);
    set.SetRange(0, 192);
    EXPECT_EQ(set.m_pqw[0], ~0ull);
    EXPECT_EQ(set.m_pqw[1], ~0ull);
    EXPECT_EQ(set.m_pqw[2], ~0ull);
    EXPECT_EQ(set.m_pqw[3], 0ull);
}

TEST(BitSet, ClearRangeAcrossWordsKeepsBothEnds)
{
    CBitSet set;
    set.Resize(256);
    set.SetAll();
    set.ClearRange(5, 200);
    EXPECT_EQ(set.m_pqw[0], 0x1full);
    EXPECT_EQ(set.m_pqw[1], 0ull);
    EXPECT_EQ(set.m_pqw[2], 0ull);
    EXPECT_EQ(set.m_pqw[3], ~0ull << 8);
}

struct SRangeCase
{
    int iFirst;
    int iEnd;
    std::vector<int> aiSet;
};

TEST(BitSet, RangesInsideOneWordAndOutOfBoundsAreClipped)
{
    const SRangeCase acase[] = {
        {3, 3, {}},         // empty
        {9, 4, {}},         // reversed: nothing
        {64, 66, {64, 65}}, // one word, not the first
        {62, 66, {62, 63, 64, 65}},
        {-4, 2, {0, 1}},      // clipped below
        {68, 1000, {68, 69}}, // clipped at the count
    };
    for (const SRangeCase &c : acase) {
        CBitSet set;
        set.Resize(70);
        set.SetRange(c.iFirst, c.iEnd);
        EXPECT_EQ(SetBits(set), c.aiSet) << c.iFirst << ".." << c.iEnd;
    }
}

TEST(BitSet, SetAllLeavesNoBitPastTheCount)
{
    CBitSet set;
    set.Resize(70);
    set.SetAll();
    EXPECT_EQ(set.m_pqw[0], ~0ull);
    EXPECT_EQ(set.m_pqw[1], 0x3full);
    CBitSet setEmpty;
    setEmpty.SetAll();
    EXPECT_FALSE(setEmpty.FAny());
}

TEST(BitSet, ForEachSetVisitsAscending)
{
    CBitSet set;
    set.Resize(128);
    for (int i : {127, 64, 3})
        set.SetBit(i);
    EXPECT_EQ(SetBits(set), (std::vector<int>{3, 64, 127}));
    EXPECT_TRUE(set.FIsSet(64));
    set.ClearBit(64);
    EXPECT_EQ(SetBits(set), (std::vector<int>{3, 127}));
}

TEST(BitSet, ResizeKeepsBitsZeroesNewWordsAndCutsPastTheCount)
{
    CBitSet set;
    set.Resize(10);
    EXPECT_EQ(set.m_memk, MEMK_BitArray);
    set.SetAll();
    set.Resize(200);
    EXPECT_EQ(set.CWord(), 4);
    EXPECT_EQ(SetBits(set).size(), 10u);
    set.SetAll();
    set.Resize(65);
    EXPECT_EQ(set.CWord(), 2);
    EXPECT_EQ(set.m_pqw[1], 1ull);
    set.Resize(3);
    EXPECT_EQ(SetBits(set), (std::vector<int>{0, 1, 2}));
    set.Resize(0);
    EXPECT_EQ(set.m_pqw, nullptr);
    EXPECT_FALSE(set.FAny());
}

TEST(BitSet, OrAnyAndIntersectsWorkOverTheWordsBothSetsHave)
{
    CBitSet set;
    set.Resize(100);
    CBitSet setWide;
    setWide.Resize(300);
    EXPECT_FALSE(set.FAny());
    setWide.SetBit(99);
    setWide.SetBit(120); // beyond set's count, inside its last word
    setWide.SetBit(250); // beyond set's words
    EXPECT_FALSE(set.FIntersects(setWide));
    set.Or(setWide);
    EXPECT_EQ(SetBits(set), (std::vector<int>{99}));
    EXPECT_TRUE(set.FAny());
    EXPECT_TRUE(set.FIntersects(setWide));
    EXPECT_TRUE(setWide.FIntersects(set));
}

class ScratchBitSetTest : public testing::Test
{
protected:
    void SetUp() override { PAllocStack()->PushMark(); }
    void TearDown() override { PAllocStack()->PopMark(); }
};

TEST_F(ScratchBitSetTest, WordsAreZeroedAlignedAndOnTheScratchStack)
{
    CScratchBitSet set(16384);
    EXPECT_EQ(set.CWord(), 256);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(set.m_pqw) % 16, 0u);
    EXPECT_FALSE(set.FAny());
    set.SetRange(100, 16384);
    EXPECT_EQ(SetBits(set).size(), 16284u);
    // A second set follows in the same frame's block.
    CScratchBitSet setNext(64);
    EXPECT_EQ(reinterpret_cast<uint8_t *>(setNext.m_pqw), reinterpret_cast<uint8_t *>(set.m_pqw) + 256 * 8);
}

TEST_F(ScratchBitSetTest, CopyFromTakesTheSourceOrFitsItIntoExistingWords)
{
    CBitSet src;
    src.Resize(130);
    src.SetAll();

    CScratchBitSet setEmpty(0);
    setEmpty.CopyFrom(src, MEMK_Pathing);
    EXPECT_EQ(setEmpty.m_memk, MEMK_Pathing);
    EXPECT_EQ(setEmpty.CBit(), 130);
    EXPECT_EQ(SetBits(setEmpty).size(), 130u);
    EXPECT_NE(setEmpty.m_pqw, src.m_pqw);

    // Fewer words of its own: only those are copied, cut at its count.
    CScratchBitSet setSmall(70);
    setSmall.CopyFrom(src, MEMK_BitArray);
    EXPECT_EQ(setSmall.CBit(), 70);
    EXPECT_EQ(SetBits(setSmall).size(), 70u);

    // More words than the source: the source's words, the rest cleared.
    CScratchBitSet setLarge(500);
    setLarge.SetAll();
    setLarge.CopyFrom(src, MEMK_BitArray);
    EXPECT_EQ(setLarge.CBit(), 500);
    EXPECT_EQ(SetBits(setLarge).size(), 130u);
}

} // namespace
