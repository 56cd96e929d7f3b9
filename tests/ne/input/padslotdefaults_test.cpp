#include "ne/input/padslotdefaults.h"

#include <gtest/gtest.h>

TEST(PadSlotDefaults, EveryPlatformIndexIsFreeInDescendingOrder)
{
    ASSERT_EQ(g_freeplayerindices.c, kcPlatformPlayerIndex);
    for (int i = 0; i < kcPlatformPlayerIndex; ++i)
        EXPECT_EQ(g_freeplayerindices.aindex[i], kcPlatformPlayerIndex - 1 - i);
    // The lowest index is taken first, from the end.
    EXPECT_EQ(g_freeplayerindices.aindex[g_freeplayerindices.c - 1], 0);
}
