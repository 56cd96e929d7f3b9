#include "ne/input/buttonkindsets.h"

#include <gtest/gtest.h>

namespace {

// Exactly the bits first..last, nothing else.
testing::AssertionResult FHoldsExactly(const SBitSet128 &mask, int bitFirst, int bitLast)
{
    for (int bit = 0; bit < 128; ++bit) {
        if (mask.FIsSet(bit) != (bit >= bitFirst && bit <= bitLast))
            return testing::AssertionFailure() << "bit " << bit;
    }
    return testing::AssertionSuccess();
}

} // namespace

TEST(ButtonKindSets, MasksHoldExactlyTheirButtons)
{
    EXPECT_TRUE(FHoldsExactly(g_fbtnmaskPadActivity, 1, 18));
    EXPECT_TRUE(FHoldsExactly(g_fbtnmaskPadButtons, 1, 23));
    EXPECT_TRUE(FHoldsExactly(g_fbtnmaskGameKeyboardActions, 24, 83));
    EXPECT_EQ(g_fbtnmaskGameKeyboardActions.CBitSet(), 60);
}

TEST(ButtonKindSets, PadButtonsTakeInTheActivityMaskAndMissTheKeyboard)
{
    SBitSet128 u = g_fbtnmaskPadButtons;
    u.Or(g_fbtnmaskPadActivity);
    EXPECT_EQ(u, g_fbtnmaskPadButtons);
    EXPECT_EQ(g_fbtnmaskPadButtons.aqw[0] & g_fbtnmaskGameKeyboardActions.aqw[0], 0u);
    EXPECT_EQ(g_fbtnmaskPadButtons.aqw[1] & g_fbtnmaskGameKeyboardActions.aqw[1], 0u);
}
