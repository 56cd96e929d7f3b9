#include "ne/phys/xp.h"

#include <gtest/gtest.h>

namespace {

TEST(Xp, QueryHoldFollowsTheLastValueAndRepeatsChangeNothing)
{
    CXp xp;
    EXPECT_FALSE(xp.FQueryHold());
    for (bool fHold : {true, true, false, false, true}) {
        xp.SetQueryHold(fHold);
        EXPECT_EQ(xp.FQueryHold(), fHold);
    }
}

} // namespace
