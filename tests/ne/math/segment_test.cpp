#include "ne/math/bounds.h"
#include "ne/math/segment.h"
#include "tests/ne/math/vec_expect.h"

#include <cmath>
#include <gtest/gtest.h>

using mathtest::VecNear;

namespace {
const SSphere s_sphereUnit = {0, 0, 0, 1};
} // namespace

TEST(Segment, SphereIntersectClampsFractions)
{
    struct SCase
    {
        SVec4 a, b;
        bool fHit;
        float u0, u1;
    };
    const SCase aCase[] = {
        {{-2, 0, 0, 1}, {2, 0, 0, 1}, true, 0.25f, 0.75f},
        {{-2, 0, 0, 1}, {-0.5f, 0, 0, 1}, true, 0.6666667f, 1.0f},
        {{-3, 0, 0, 1}, {-2, 0, 0, 1}, false, 1.0f, 1.0f},    // all before... beyond b
        {{2, 0, 0, 1}, {3, 0, 0, 1}, false, 0.0f, 0.0f},      // the meeting lies before a
        {{-2, 1, 0, 1}, {2, 1, 0, 1}, true, 0.5f, 0.5f},      // tangent
        {{0.2f, 0, 0, 1}, {0.2f, 0, 0, 1}, true, 0.0f, 1.0f}, // a point inside
        {{0, 1, 0, 1}, {0, 1, 0, 1}, false, 0.0f, 1.0f},      // a point on the surface
        {{0, 0, 0, 1}, {0.5f, 0, 0, 1}, true, 0.0f, 1.0f},    // wholly inside
    };
    for (const SCase &c : aCase) {
        float aU[2] = {-1, -1};
        EXPECT_EQ(SegmentSphereIntersect(c.a, c.b, s_sphereUnit, aU), c.fHit) << c.a.x << " " << c.b.x;
        EXPECT_NEAR(aU[0], c.u0, 1e-5f);
        EXPECT_NEAR(aU[1], c.u1, 1e-5f);
    }
    float aU[2];
    EXPECT_FALSE(SegmentSphereIntersect({-2, 1.01f, 0, 1}, {2, 1.01f, 0, 1}, s_sphereUnit, aU));
}

TEST(Segment, SphereHitReportsLineFractionsUnclamped)
{
    float aU[2];
    EXPECT_TRUE(SegmentSphereHit({-3, 0, 0, 1}, {-2, 0, 0, 1}, s_sphereUnit, aU));
    EXPECT_NEAR(aU[0], 2.0f, 1e-5f);
    EXPECT_NEAR(aU[1], 4.0f, 1e-5f);
    EXPECT_FALSE(SegmentSphereHit({-3, 2, 0, 1}, {-2, 2, 0, 1}, s_sphereUnit, aU));
    // Shorter than the 1e-4 squared length: no line to test.
    EXPECT_FALSE(SegmentSphereHit({0, 0, 0, 1}, {0.009f, 0, 0, 1}, s_sphereUnit, aU));
    EXPECT_TRUE(SegmentSphereHit({0, 0, 0, 1}, {0.0101f, 0, 0, 1}, s_sphereUnit, aU));
}

TEST(Segment, TouchesSphereOnlyWhenStrictlyInside)
{
    struct SCase
    {
        SVec4 a, b;
        bool fTouch;
    };
    const SCase aCase[] = {
        {{-2, 1, 0, 1}, {2, 1, 0, 1}, false}, // grazing
        {{-2, 0.99f, 0, 1}, {2, 0.99f, 0, 1}, true},
        {{2, 0.5f, 0, 1}, {1.5f, 0.5f, 0, 1}, false}, // closest point of the line beyond the ends
        {{1.5f, 0.5f, 0, 1}, {2, 0.5f, 0, 1}, false},
        {{0.5f, 0, 0, 1}, {5, 0, 0, 1}, true}, // an end inside
        {{1, 0, 0, 1}, {5, 0, 0, 1}, false},   // an end on the surface
        {{2, 2, 0, 1}, {-2, -2, 0, 1}, true},
    };
    for (const SCase &c : aCase)
        EXPECT_EQ(FSegmentTouchesSphere(c.a, c.b, s_sphereUnit), c.fTouch) << c.a.x << " " << c.a.y;
}

TEST(Segment, SphereContactFillsPointsPlanesAndFractions)
{
    SSegmentContact contact = {};
    EXPECT_EQ(SegmentSphereContact({10, 0, 0, 2}, {7, 1, 0, 1}, {13, 1, 0, 1}, 0, &contact), 0);
    EXPECT_EQ(contact.uEntry, 0.0f);
    EXPECT_EQ(SegmentSphereContact({10, 0, 0, 2}, {7, 5, 0, 1}, {13, 5, 0, 1}, 1, &contact), 0);

    ASSERT_EQ(SegmentSphereContact({10, 0, 0, 2}, {7, 1, 0, 1}, {13, 1, 0, 1}, 4, &contact), 1);
    EXPECT_TRUE(VecNear(contact.posEntry, {8.2679492f, 1, 0, 1}, 1e-4f));
    EXPECT_TRUE(VecNear(contact.posExit, {11.732051f, 1, 0, 1}, 1e-4f));
    EXPECT_TRUE(VecNear(contact.planeEntry, {-0.8660254f, 0.5f, 0, -6.660254f}, 1e-4f));
    EXPECT_TRUE(VecNear(contact.planeExit, {0.8660254f, 0.5f, 0, 10.660254f}, 1e-4f));
    EXPECT_NEAR(contact.uEntry, 0.2113249f, 1e-5f);
    EXPECT_NEAR(contact.uExit, 0.7886751f, 1e-5f);

    // A point at the centre has no normal of its own: it takes +z.
    ASSERT_EQ(SegmentSphereContact({1, 2, 3, 1}, {1, 2, 3, 1}, {1, 2, 3, 1}, 1, &contact), 1);
    EXPECT_TRUE(VecNear(contact.planeEntry, {0, 0, 1, 3}, 0.0f));
}

TEST(Segment, MovingCirclesContactInterval)
{
    const SVec4 r1 = {1, 1, 1, 1};
    struct SCase
    {
        SVec4 a0, a1;
        bool fHit;
        float o0, o1;
    };
    const SCase aCase[] = {
        {{-4, 0, 0, 1}, {4, 0, 0, 1}, true, 0.375f, 0.625f},
        {{-4, 2, 0, 1}, {4, 2, 0, 1}, false, 0.5f, 3.0f},
        {{0.5f, 0, 0, 1}, {4, 0, 0, 1}, true, 0.0f, 0.1428571f},
        {{3, 0, 0, 1}, {3, 0, 0, 1}, false, 0.0f, 8.0f},
        {{3, 0, 7, 1}, {3, 0, -9, 1}, false, 0.0f, 8.0f}, // z plays no part
        {{-4, 0, 5, 1}, {4, 0, -5, 1}, true, 0.375f, 0.625f},
        {{0.5f, 0, 0, 1}, {0.5f, 0, 0, 1}, true, 0.0f, 1.0f}, // overlapping throughout
        {{5, 0, 0, 1}, {9, 0, 0, 1}, false, 0.0f, 24.0f},     // moving apart
        {{9, 0, 0, 1}, {5, 0, 0, 1}, false, 1.0f, 24.0f},     // not yet close
    };
    for (const SCase &c : aCase) {
        float aOut[2] = {-1, -1};
        EXPECT_EQ(MovingSpheresIntersect(g_vecOrigin, g_vecOrigin, r1, r1, c.a0, c.a1, aOut), c.fHit)
            << c.a0.x << " " << c.a1.x;
        EXPECT_NEAR(aOut[0], c.o0, 1e-5f);
        EXPECT_NEAR(aOut[1], c.o1, 1e-4f);
    }
    float aOut[2];
    // A growing contact distance, linear separation: they meet at 0.5.
    EXPECT_TRUE(MovingSpheresIntersect(g_vecOrigin, g_vecOrigin, {0, 0, 0, 0}, {4, 0, 0, 0}, {2, 0, 0, 1},
                                       {2, 0, 0, 1}, aOut));
    EXPECT_NEAR(aOut[0], 0.5f, 1e-6f);
    EXPECT_NEAR(aOut[1], 1.0f, 1e-6f);
    // Shrinking from overlap: they separate at 0.5.
    EXPECT_TRUE(MovingSpheresIntersect(g_vecOrigin, g_vecOrigin, {4, 0, 0, 0}, {0, 0, 0, 0}, {2, 0, 0, 1},
                                       {2, 0, 0, 1}, aOut));
    EXPECT_NEAR(aOut[0], 0.0f, 1e-6f);
    EXPECT_NEAR(aOut[1], 0.5f, 1e-6f);
    // Contact outside the roots: the contact distance outgrows the approach.
    EXPECT_TRUE(MovingSpheresIntersect(g_vecOrigin, g_vecOrigin, {0, 0, 0, 0}, {10, 0, 0, 0}, {3, 0, 0, 1},
                                       {3, 0, 0, 1}, aOut));
    EXPECT_NEAR(aOut[0], 0.3f, 1e-5f);
    EXPECT_NEAR(aOut[1], 1.0f, 1e-6f);
}

TEST(Segment, CrossesPlaneOnlyFromOppositeSides)
{
    const SVec4 plane = {0, 0, 1, 2}; // z = 2
    SVec4 out = {9, 9, 9, 9};
    EXPECT_TRUE(FSegmentCrossesPlane(plane, {0, 0, 0, 1}, {0, 0, 4, 1}, out));
    EXPECT_TRUE(VecNear(out, {0, 0, 2, 1}, 1e-6f));
    out = {9, 9, 9, 9};
    EXPECT_FALSE(FSegmentCrossesPlane(plane, {0, 0, 2, 1}, {0, 0, 4, 1}, out));
    EXPECT_TRUE(VecNear(out, {9, 9, 9, 9}, 0.0f));
    EXPECT_TRUE(FSegmentCrossesPlane(plane, {0, 0, 0, 1}, {0, 0, 2, 1}, out));
    EXPECT_TRUE(VecNear(out, {0, 0, 2, 1}, 1e-6f));
    EXPECT_TRUE(FSegmentCrossesPlane(plane, {1, 0, 3, 1}, {3, 0, 1, 1}, out));
    EXPECT_TRUE(VecNear(out, {2, 0, 2, 1}, 1e-6f));
    // Ends nearly level with each other count as not crossing.
    EXPECT_FALSE(FSegmentCrossesPlane(plane, {0, 0, 2.00004f, 1}, {5, 0, 1.99995f, 1}, out));
    EXPECT_TRUE(FSegmentCrossesPlane(plane, {0, 0, 2.0001f, 1}, {5, 0, 1.9998f, 1}, out));
}
