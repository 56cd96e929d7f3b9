#include "ne/core/commonconsts.h"

#include <gtest/gtest.h>

TEST(CommonConsts, DefaultKindSetHoldsExactlyItsFourMembers)
{
    constexpr int s_aMember[] = {32, 37, 41, 43};
    SBitSet128 expected = {};
    for (int i : s_aMember)
        expected.Set(i);
    EXPECT_EQ(g_kindsetDefault, expected);
    EXPECT_EQ(g_kindsetDefault.CBitSet(), 4);
    for (int i : s_aMember)
        EXPECT_TRUE(g_kindsetDefault.FIsSet(i)) << i;
    EXPECT_EQ(g_grfCoreDefault, 0x1fu);
}

TEST(BitSet128, BitsOutsideTheSetAreIgnored)
{
    SBitSet128 set = {};
    set.Set(-1);
    set.Set(128);
    EXPECT_EQ(set.CBitSet(), 0);
    set.Set(127);
    set.Set(64);
    set.Set(63);
    EXPECT_EQ(set.aqw[0], uint64_t(1) << 63);
    EXPECT_EQ(set.aqw[1], (uint64_t(1) << 63) | 1u);
    EXPECT_FALSE(set.FIsSet(128));
    EXPECT_FALSE(set.FIsSet(-1));
}
