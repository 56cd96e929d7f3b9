#include "ne/core/heap.h"
#include "ne/core/memprofile.h"

#include <gtest/gtest.h>

// The default heap's creation has already chosen the profile; every query
// answers profile 6's heap budget.
TEST(MemProfile, CategoryBudgetIsProfileSix)
{
    (void)PHeapCrt();
    constexpr uint64_t s_cbProfile6 = 584ull * 1024 * 1024;
    EXPECT_EQ(MemProfileCategoryBudget(), s_cbProfile6);
    EXPECT_EQ(MemProfileCategoryBudget(), s_cbProfile6);
}
