#include "ne/core/frameclock.h"
#include "ne/script/variant.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

TEST(Variant, NumbersReadBackByKind)
{
    CVariant aVar[9];
    aVar[0].AssignInt(-7);
    aVar[1].AssignFloat(2.9f);
    aVar[2].AssignFloat(-2.9f);
    aVar[3].AssignSysTime(3 * TICKS_PER_SECOND + 720); // 3.5 s
    aVar[4].AssignEnum(40, 3);
    aVar[5].AssignBool(0x100); // only the low byte counts
    aVar[6].AssignFloat(std::numeric_limits<float>::quiet_NaN());
    aVar[7].AssignFloat(1e20f);
    aVar[8].AssignOid(12345);
    const struct
    {
        int32_t n;
        float r;
    } kaExpected[] = {{-7, -7.0f}, {2, 2.9f}, {-2, -2.9f},        {3, 3.5f}, {3, 3.0f},
                      {0, 0.0f},   {0, 0.0f}, {INT32_MAX, 1e20f}, {0, 0.0f}};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(aVar[i].GetInt(), kaExpected[i].n) << i;
        if (i != 6) {
            EXPECT_EQ(aVar[i].GetFloat(), kaExpected[i].r) << i;
        }
    }
    EXPECT_TRUE(FIsEnumType(aVar[4].TypeCode()));

    CVariant varList;
    varList.type = kSpliceTypeListBit | kSpliceTypeEnumBit | 40; // a list of enum values
    varList.payload = 3;
    EXPECT_FALSE(FIsEnumType(varList.TypeCode()));
    EXPECT_EQ(varList.GetInt(), 0);
}
