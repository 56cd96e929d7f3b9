#include "ne/file/packkind.h"

#include <gtest/gtest.h>

TEST(PackKind, AncestorMasksWalkToTheRootWithoutTheKindItself)
{
    EXPECT_EQ(PackKindMask(24), (1ull << 3) | (1ull << 2) | (1ull << 18) | (1ull << 14));
    for (int kind : {0, 14, 35, -1, 36})
        EXPECT_EQ(PackKindMask(kind), 0u) << kind;
}
