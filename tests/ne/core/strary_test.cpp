#include "ne/core/strary.h"

#include <gtest/gtest.h>

namespace {

TEST(StrAry, GrowthKeepsEveryHandleAndItsCount)
{
    CStr str("shared");
    CStrAry ary;
    for (int i = 0; i < 20; ++i)
        ary.Append(str);
    EXPECT_EQ(ary.m_cAlloc, 32);
    EXPECT_EQ(str.CRef(), 21);
    ary.Append(ary[3]); // an element of the growing array itself
    EXPECT_EQ(str.CRef(), 22);
    for (const CStr &strElem : ary)
        EXPECT_STREQ(strElem.Psz(), "shared");
}

TEST(StrAry, ClearAndDestructionReleaseEveryHandle)
{
    CStr str("counted");
    {
        CStrAry ary(MEMK_String);
        for (int i = 0; i < 9; ++i)
            ary.Append(str);
        ary.Clear();
        EXPECT_EQ(str.CRef(), 1);
        EXPECT_EQ(ary.m_pv, nullptr);
        EXPECT_EQ(ary.m_cAlloc, 0);
        ary.Append(str);
        EXPECT_EQ(str.CRef(), 2);
    }
    EXPECT_EQ(str.CRef(), 1);
}

} // namespace
