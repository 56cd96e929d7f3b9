#include "ne/skill/skillconsts.h"

#include <gtest/gtest.h>

namespace {

testing::AssertionResult FSameProfile(const CMotionProfile &a, const CMotionProfile &b)
{
    if (a.pfnSolve != b.pfnSolve || a.pfnSolveTimed != b.pfnSolveTimed || a.fMaxSpeed != b.fMaxSpeed ||
        a.fArriveAccel != b.fArriveAccel || a.fAccel != b.fAccel || a.fMaxTime != b.fMaxTime ||
        a.fCacheSpeed != b.fCacheSpeed)
        return testing::AssertionFailure() << "limits (" << a.fMaxSpeed << ", " << a.fArriveAccel << ", "
                                           << a.fAccel << ", " << a.fMaxTime << ")";
    return testing::AssertionSuccess();
}

} // namespace

// The globals are built before main; each must be the solver its four values
// make, mode included, not a zeroed record.
TEST(SkillConsts, TackProfilesAreBuiltFromTheirValues)
{
    EXPECT_TRUE(FSameProfile(g_motionprofileTackCloth, CMotionProfile(1.0f, 0.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(FSameProfile(g_motionprofileTackPosition, CMotionProfile(0.0f, 500.0f, 1000.0f, 1.0f)));
    EXPECT_TRUE(FSameProfile(g_motionprofileTackRotation, CMotionProfile(0.0f, 5.0f, 10.0f, 1.0f)));
    EXPECT_NE(g_motionprofileTackPosition.pfnSolve, nullptr);
}
