#pragma once

#include <cstdint>

// The subset operator SUBSETK: how many of a counted set must meet a
// condition. The reflected enum's values.
enum : int32_t
{
    SUBSETK_Nil = -1,
    SUBSETK_All = 0,      // count = total
    SUBSETK_Any = 1,      // count > 0
    SUBSETK_AtLeast = 2,  // count >= n
    SUBSETK_AtMost = 3,   // count <= n
    SUBSETK_Exactly = 4,  // count = n
    SUBSETK_AllSlack = 5, // total - count <= n
};

// Whether count members out of total meet the operator with its number n;
// any other operator (-1 among them) gives false.
bool FCompareByOp(int32_t count, int32_t total, int32_t op, int32_t n);
