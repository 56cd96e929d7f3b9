#include "ne/phys/surfacefeature.h"
#include "physfixture.h"

#include <gtest/gtest.h>

namespace {

using phystest::VecNear;

TEST(EmbeddedSphere, BuriedSphereFindsTheNearestFaceInTheSecondPass)
{
    SPhysGenShape box;
    ASSERT_TRUE(PhysGenBox({-1000, -1000, -1000, 1}, {1000, 1000, 1000, 1}, box));
    const SXform m = phystest::Translation(0, 0, 50);
    // Radius 10, 150 below the top face: the first pass (radius 100) lies wholly in solid.
    const SSphere sphere(0, 0, 900, 10);
    SSurfaceFeature afeature[3];
    ASSERT_EQ(FindEmbeddedSphereSurface(box.data, box.data.BspTree(), m, sphere, 3, afeature), 1);
    EXPECT_EQ(afeature[0].code, kcodeEmbeddedSurface);
    EXPECT_TRUE(VecNear(afeature[0].plane, {0, 0, 1, 1050}, 1e-2f, 4));
    EXPECT_TRUE(VecNear(afeature[0].pos, {0, 0, 890, 1}, 1e-2f));
    EXPECT_GE(afeature[0].aiFeature[0], 0);
    EXPECT_EQ(afeature[0].aiFeature[1], -1);
    EXPECT_EQ(afeature[0].aiFeature[2], -1);
}

TEST(EmbeddedSphere, GivesUpOutsideTheSolidAndAtTheSearchLimit)
{
    SPhysGenShape box;
    ASSERT_TRUE(PhysGenBox({-60000, -60000, -60000, 1}, {60000, 60000, 60000, 1}, box));
    SSurfaceFeature afeature[3];
    // Reaching 52000 without a surface gives no records.
    EXPECT_EQ(FindEmbeddedSphereSurface(box.data, box.data.BspTree(), g_xformIdentity, SSphere(0, 0, 0, 10),
                                        3, afeature),
              0);
    EXPECT_EQ(FindEmbeddedSphereSurface(box.data, box.data.BspTree(), g_xformIdentity,
                                        SSphere(0, 0, 0, 60000), 3, afeature),
              0);
    // A centre outside the solid.
    EXPECT_EQ(FindEmbeddedSphereSurface(box.data, box.data.BspTree(), g_xformIdentity,
                                        SSphere(70000, 0, 0, 10), 3, afeature),
              0);
    // The record count is capped by the caller's room.
    SPhysGenShape small;
    ASSERT_TRUE(PhysGenBox({-100, -100, -100, 1}, {100, 100, 100, 1}, small));
    EXPECT_EQ(FindEmbeddedSphereSurface(small.data, small.data.BspTree(), g_xformIdentity,
                                        SSphere(0, 0, 90, 1), 0, afeature),
              0);
}

} // namespace
