#include "ne/math/capsule.h"
#include "ne/math/xform.h"
#include "tests/ne/math/vec_expect.h"

#include <cmath>
#include <gtest/gtest.h>

using mathtest::VecNear;

namespace {

SXform At(const SVec4 &row2, const SVec4 &t)
{
    return {{{1, 0, 0, 0}, {0, 1, 0, 0}, row2, t}};
}

SCylinderZ Cylinder(float x, float y, float r, float zMin, float zMax)
{
    return {{x, y, 0, 1}, r, zMin, zMax};
}

SCapsuleZ Capsule(const SVec4 &a, const SVec4 &b, float r, float zMin, float zMax)
{
    return {a, b, r, zMin, zMax};
}

} // namespace

TEST(Capsule, InitFromATransform)
{
    SCylinderZ cyl;
    SCylinderZ::Init(cyl, At({0, 0, 1, 0}, {10, 20, 30, 1}), 1.5f, -2, 5);
    EXPECT_TRUE(VecNear(cyl.centre, {10, 20, 30, 1}, 0.0f));
    EXPECT_EQ(cyl.radius, 1.5f);
    EXPECT_EQ(cyl.zMin, 28.0f);
    EXPECT_EQ(cyl.zMax, 35.0f);

    struct SCase
    {
        SVec4 row2;
        SVec4 a, b;
    };
    const SCase aCase[] = {
        {{3, 0, 0, 0}, {12, 20, 30, 1}, {8, 20, 30, 1}},
        {{0.5f, 0, 0, 0}, {9.5f, 20, 30, 1}, {10.5f, 20, 30, 1}}, // radius beyond half: the ends pass
        {{0, 0, 3, 0}, {10, 20, 30, 1}, {10, 20, 30, 1}},         // vertical axis: both at the centre
        {{0, 2, 7, 0}, {10, 21, 30, 1}, {10, 19, 30, 1}},         // the vertical part is flattened away
    };
    for (const SCase &c : aCase) {
        SCapsuleZ cap;
        SCapsuleZ::Init(cap, At(c.row2, {10, 20, 30, 1}), 1.0f, -2, 5);
        EXPECT_TRUE(VecNear(cap.a, c.a, 1e-5f)) << c.row2.x << " " << c.row2.y;
        EXPECT_TRUE(VecNear(cap.b, c.b, 1e-5f)) << c.row2.x << " " << c.row2.y;
        EXPECT_EQ(cap.zMin, 28.0f);
        EXPECT_EQ(cap.zMax, 35.0f);
    }
}

TEST(Capsule, CylindersCompareAtTheChosenHeights)
{
    struct SCase
    {
        float zMin0, zMax0, zMin1, zMax1, r;
        bool fTouch;
        float hS, hO;
    };
    const SCase aCase[] = {
        {0, 2, 5, 6, 1.0f, false, 0, 0}, // apart vertically: compared at 2 and 5, distance 3
        {0, 2, 5, 6, 1.5f, true, 2, 5},  // exactly at the sum of the radii
        {5, 6, 0, 2, 1.5f, true, 5, 2},  // the first above the second
        {0, 4, 2, 6, 0.1f, true, 3, 3},  // overlap: its middle
        {0, 10, 2, 3, 0.1f, true, 2.5f, 2.5f},
    };
    for (const SCase &c : aCase) {
        SVec4 pS = VecSplat(-1), pO = VecSplat(-1);
        const bool fTouch = SCylinderZ::FTouchesCylinder(Cylinder(1, 1, c.r, c.zMin0, c.zMax0),
                                                         Cylinder(1, 1, c.r, c.zMin1, c.zMax1), pS, pO);
        EXPECT_EQ(fTouch, c.fTouch) << c.zMin0 << " " << c.zMin1 << " " << c.r;
        if (fTouch) {
            EXPECT_TRUE(VecNear(pS, {1, 1, c.hS, 1}, 0.0f));
            EXPECT_TRUE(VecNear(pO, {1, 1, c.hO, 1}, 0.0f));
        } else {
            EXPECT_TRUE(VecNear(pS, VecSplat(-1), 0.0f)); // untouched
        }
    }

    // Ground distance counts too.
    SVec4 pS, pO;
    EXPECT_TRUE(SCylinderZ::FTouchesCylinder(Cylinder(0, 0, 1, 0, 2), Cylinder(3, 4, 4, 0, 2), pS, pO));
    EXPECT_FALSE(SCylinderZ::FTouchesCylinder(Cylinder(0, 0, 1, 0, 2), Cylinder(3, 4, 3.9f, 0, 2), pS, pO));
}

TEST(Capsule, CylinderAgainstCapsuleUsesTheNearestSegmentPoint)
{
    const SCapsuleZ cap = Capsule({0, 0, 7, 1}, {10, 0, 7, 1}, 1.0f, 0, 2);
    SVec4 pS, pO;
    float t = -1;
    ASSERT_TRUE(SCylinderZ::FTouchesCapsule(Cylinder(4, 1.5f, 1, 1, 3), cap, pS, t, pO));
    EXPECT_NEAR(t, 0.4f, 1e-6f);
    EXPECT_TRUE(VecNear(pO, {4, 0, 1.5f, 1}, 1e-5f));
    EXPECT_TRUE(VecNear(pS, {4, 1.5f, 1.5f, 1}, 0.0f));

    // Beyond the end: clamped to it.
    EXPECT_FALSE(SCylinderZ::FTouchesCapsule(Cylinder(12.5f, 0, 1, 1, 3), cap, pS, t, pO));
    ASSERT_TRUE(SCylinderZ::FTouchesCapsule(Cylinder(11.5f, 0, 1, 1, 3), cap, pS, t, pO));
    EXPECT_EQ(t, 1.0f);

    // A capsule whose ends coincide uses fraction 0.
    const SCapsuleZ point = Capsule({5, 5, 0, 1}, {5, 5, 0, 1}, 1.0f, 0, 2);
    ASSERT_TRUE(SCylinderZ::FTouchesCapsule(Cylinder(5, 6.5f, 1, 0, 2), point, pS, t, pO));
    EXPECT_EQ(t, 0.0f);
    EXPECT_TRUE(VecNear(pO, {5, 5, 1, 1}, 0.0f));
}

TEST(Capsule, CapsulesCompareTheirGroundSegments)
{
    // Crossing in the ground plane, at different heights of their segments' z.
    const SCapsuleZ s = Capsule({0, 0, 100, 1}, {4, 0, 100, 1}, 0.5f, 0, 2);
    const SCapsuleZ o = Capsule({1, -2, -50, 1}, {1, 2, -50, 1}, 0.5f, 1, 5);
    float tS = -1, tO = -1;
    SVec4 pS, pO;
    ASSERT_TRUE(SCapsuleZ::FTouchesCapsule(s, o, tS, pS, tO, pO));
    EXPECT_NEAR(tS, 0.25f, 1e-6f);
    EXPECT_NEAR(tO, 0.5f, 1e-6f);
    EXPECT_TRUE(VecNear(pS, {1, 0, 1.5f, 1}, 1e-6f));
    EXPECT_TRUE(VecNear(pO, {1, 0, 1.5f, 1}, 1e-6f));

    // Parallel, 1.25 apart: radii 0.5 + 0.5 do not reach, 0.5 + 0.8 do.
    const SCapsuleZ p0 = Capsule({0, 0, 0, 1}, {4, 0, 0, 1}, 0.5f, 0, 2);
    const SCapsuleZ p1 = Capsule({2, 1.25f, 0, 1}, {6, 1.25f, 0, 1}, 0.5f, 0, 2);
    EXPECT_FALSE(SCapsuleZ::FTouchesCapsule(p0, p1, tS, pS, tO, pO));
    const SCapsuleZ p2 = Capsule({2, 1.25f, 0, 1}, {6, 1.25f, 0, 1}, 0.8f, 0, 2);
    ASSERT_TRUE(SCapsuleZ::FTouchesCapsule(p0, p2, tS, pS, tO, pO));
    // The middle of the overlap.
    EXPECT_NEAR(tS, 0.75f, 1e-6f);
    EXPECT_NEAR(tO, 0.25f, 1e-6f);
}
