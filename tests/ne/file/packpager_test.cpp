#include "ne/file/packpager.h"

#include <gtest/gtest.h>

TEST(PackPager, FlushDeferredDirtiesOnlyWhenPacksHadFailed)
{
    CPackPager pager;
    pager.FlushDeferred();
    EXPECT_EQ(pager.m_fDirty, 0);

    pager.AddFailed(0x1234);
    pager.AddFailed(0x1234);
    EXPECT_EQ(pager.m_aryhashFailed.C(), 1);
    pager.FlushDeferred();
    EXPECT_EQ(pager.m_fDirty, 1);
    EXPECT_TRUE(pager.m_aryhashFailed.FEmpty());
}
