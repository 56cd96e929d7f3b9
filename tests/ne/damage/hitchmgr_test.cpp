#include "ne/core/frameclock.h"
#include "ne/damage/hitchmgr.h"

#include <gtest/gtest.h>

namespace {

TEST(HitchManager, WithoutHitStopsTheGlobalScaleIsExactlyOne)
{
    CHitchManager::ExpireUpdate();
    EXPECT_EQ(CHitchManager::GlobalScaleGet(), 1.0f);
    CHitchManager::ClearAll();
    EXPECT_EQ(CHitchManager::GlobalScaleGet(), 1.0f);
}

// The frame clock lives below this area and reaches the manager only through its links.
TEST(HitchManager, IsLinkedIntoTheFrameClockBeforeMain)
{
    EXPECT_EQ(CFrameClock::s_links.pfnHitchExpire, &CHitchManager::ExpireUpdate);
    EXPECT_EQ(CFrameClock::s_links.pfnHitchGlobalScale, &CHitchManager::GlobalScaleGet);
    EXPECT_EQ(CFrameClock::s_links.pfnHitchClearAll, &CHitchManager::ClearAll);
}

} // namespace
