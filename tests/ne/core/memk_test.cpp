#include "ne/core/memk.h"

#include <gtest/gtest.h>

TEST(Memk, NamesByValueAndOutOfRange)
{
    struct SCase
    {
        int n;
        const char *psz;
    };
    const SCase acase[] = {
        {0, "Unknown"},      {4, "Alloc"},       {5, "Ary"},        {10, "SlotHeap"},  {12, "Splice"},
        {47, "CAllocStack"}, {94, "CSpliceEnv"}, {155, "JsonAry"},  {156, "JsonHash"}, {185, "Leaderboard"},
        {188, "RenderDX12"}, {189, "<Unknown>"}, {-2, "<Unknown>"}, {-1, "<Nil>"},     {1000, "<Unknown>"},
    };
    for (const SCase &c : acase)
        EXPECT_STREQ(PszFromMemk(memk(c.n)), c.psz) << c.n;
}
