#include "ne/core/hashname.h"
#include "ne/script/splicestruct.h"
#include "ne/script/splicetype.h"

#include <gtest/gtest.h>

// Each field starts at the next multiple of its type's alignment after the
// fields before it, which is not always its size.
TEST(SpliceLayout, FieldOffsetsFollowEachTypesAlignment)
{
    const SSpliceFieldDesc afield[] = {
        {uint64_t(HashName("a")), kSpliceTypeBool},
        {uint64_t(HashName("v")), kSpliceTypeVector},
        {uint64_t(HashName("m")), 12}, // a map range: 16 bytes, aligned 4
        {uint64_t(HashName("c")), 13}, // a colour: 4 bytes, aligned 1
        {uint64_t(HashName("s")), kSpliceTypeString},
    };
    vark akind[5];
    for (int i = 0; i < 5; ++i)
        akind[i] = VarkFromSpliceType(afield[i].type);
    const SSpliceStructDesc desc = {uint64_t(HashName("SLayoutCase")), afield, 5, {akind, 5}};
    const struct
    {
        const char *psz;
        int ib;
    } acase[] = {{"a", 0}, {"v", 16}, {"m", 32}, {"c", 48}, {"s", 56}, {"missing", -1}};
    for (const auto &c : acase)
        EXPECT_EQ(SLayout::GetFieldOffset(&desc, uint64_t(HashName(c.psz))), c.ib) << c.psz;
    EXPECT_EQ(SLayout::GetFieldOffset(nullptr, 0), -1);
}
