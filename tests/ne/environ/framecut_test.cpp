#include "ne/environ/framecut.h"

#include <gtest/gtest.h>

TEST(FrameCut, FlagLastsFromItsSetterToTheFramesEnd)
{
    EXPECT_EQ(g_fFrameCut, 0);
    SetFrameCutFlag();
    SetFrameCutFlag();
    EXPECT_EQ(g_fFrameCut, 1);
    ClearFrameCutFlag();
    EXPECT_EQ(g_fFrameCut, 0);
    ClearFrameCutFlag();
    EXPECT_EQ(g_fFrameCut, 0);
}
