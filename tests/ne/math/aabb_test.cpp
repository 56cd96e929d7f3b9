#include "ne/math/bounds.h"
#include "ne/math/xform.h"
#include "tests/ne/math/vec_expect.h"

#include <cmath>
#include <gtest/gtest.h>

using mathtest::VecNear;

namespace {

SAabb Box(float lo, float hi)
{
    return {{lo, lo, lo, 0}, {hi, hi, hi, 0}};
}

bool FInside(const SAabb &box, const SVec4 &p, float tol)
{
    return p.x >= box.min.x - tol && p.y >= box.min.y - tol && p.z >= box.min.z - tol &&
           p.x <= box.max.x + tol && p.y <= box.max.y + tol && p.z <= box.max.z + tol;
}

} // namespace

TEST(AabbOps, FromPointsUnionAndIntersection)
{
    const SVec4 aPoint[] = {{1, 5, -2, 1}, {-3, 2, 4, 1}, {0, 7, 0, 3}};
    SAabb box;
    SAabb::FromPoints(3, aPoint, &box);
    EXPECT_TRUE(VecNear(box.min, {-3, 2, -2, 1}, 0.0f));
    EXPECT_TRUE(VecNear(box.max, {1, 7, 4, 3}, 0.0f));
    SAabb::FromPoints(3, aPoint, nullptr);
    // No points to read: the empty box.
    SAabb::FromPoints(0, nullptr, &box);
    EXPECT_TRUE(VecNear(box.min, g_aabbEmpty.min, 0.0f));
    EXPECT_TRUE(VecNear(box.max, g_aabbEmpty.max, 0.0f));

    SAabb out;
    SAabb::Intersection(Box(0, 1), Box(1, 2), out);
    EXPECT_TRUE(VecNear(out.min, g_vecZero, 0.0f));
    EXPECT_TRUE(VecNear(out.max, g_vecZero, 0.0f));
    SAabb::Intersection(Box(0, 2), Box(1, 3), out);
    EXPECT_TRUE(VecNear(out.min, {1, 1, 1, 0}, 0.0f));
    EXPECT_TRUE(VecNear(out.max, {2, 2, 2, 0}, 0.0f));

    // The output may be an input.
    SAabb a = Box(0, 1);
    SAabb::Union(a, Box(-1, 0.5f), a);
    EXPECT_TRUE(VecNear(a.min, {-1, -1, -1, 0}, 0.0f));
    EXPECT_TRUE(VecNear(a.max, {1, 1, 1, 0}, 0.0f));
    SAabb::Intersection(a, Box(0.5f, 3), a);
    EXPECT_TRUE(VecNear(a.min, {0.5f, 0.5f, 0.5f, 0}, 0.0f));

    SAabb::Grow(a, {1, 2, 3, 4});
    EXPECT_TRUE(VecNear(a.min, {-0.5f, -1.5f, -2.5f, -4}, 0.0f));
    EXPECT_TRUE(VecNear(a.max, {2, 3, 4, 4}, 0.0f));
}

TEST(AabbOps, BoxOfTransformedBoxContainsTheTransformedCorners)
{
    mathtest::SRandom rnd(121);
    for (int i = 0; i < 200; ++i) {
        const SVec4 c0 = rnd.Vec(-10, 10, 1);
        const SVec4 c1 = rnd.Vec(-10, 10, 1);
        const SAabb box = {VecMin(c0, c1), VecMax(c0, c1)};
        SXform m;
        SXform::FromEuler(m, rnd.Vec(-3, 3, 0));
        m.row[0] = m.row[0] * rnd.Float(0.2f, 3);
        m.row[3] = rnd.Vec(-50, 50, 1);
        SVec4 aCorner[8];
        SAabb::TransformCorners(box, m, aCorner);
        SAabb bounds;
        SAabb::FromPoints(8, aCorner, &bounds);
        for (int k = 0; k < 8; ++k)
            EXPECT_TRUE(FInside(bounds, aCorner[k], 0.0f)) << i << " corner " << k;
        // And the points inside the box land inside its bounds.
        for (int k = 0; k < 20; ++k) {
            const SVec4 p = VecLerp(box.min, box.max, {rnd.Float(0, 1), rnd.Float(0, 1), rnd.Float(0, 1), 0});
            EXPECT_TRUE(FInside(bounds, SXform::TransformPoint(p, m), 1e-4f)) << i;
        }
    }
}

TEST(AabbOps, GroundPlaneOverlapAndSphereTouching)
{
    const SAabb unit = Box(0, 1);
    EXPECT_TRUE(SAabb::FOverlapsXY(unit, {{0.5f, 0.5f, 5, 0}, {1.5f, 1.5f, 6, 0}}));
    EXPECT_FALSE(SAabb::FOverlapsXY(unit, {{1, 0, 0, 0}, {2, 1, 1, 0}}));

    struct SCase
    {
        SSphere s;
        bool fSphere;
        bool fCircle;
    };
    const SCase aCase[] = {
        {SSphere(2, 0.5f, 0.5f, 1), false, false}, // touching only
        {SSphere(2, 0.5f, 0.5f, 1.01f), true, true},    {SSphere(0.5f, 0.5f, 10, 0.1f), false, true},
        {SSphere(0.5f, 0.5f, 0.5f, 0.01f), true, true}, // centre inside
        {SSphere(2, 2, 0.5f, 1.4f), false, false},      {SSphere(2, 2, 0.5f, 1.42f), true, true},
    };
    for (const SCase &c : aCase) {
        EXPECT_EQ(SAabb::FIntersectsSphere(unit, c.s), c.fSphere) << c.s.x << " " << c.s.y << " " << c.s.w;
        EXPECT_EQ(SAabb::FIntersectsCircleXY(unit, c.s), c.fCircle) << c.s.x << " " << c.s.y << " " << c.s.w;
    }
}

TEST(AabbOps, SignedDistanceInsideAndOutside)
{
    struct SCase
    {
        SVec4 p;
        float d;
    };
    const SCase aCase[] = {
        {{0.5f, 0.5f, 0.9f, 1}, -0.1f}, {{2, 0.5f, 0.5f, 1}, 1.0f}, {{2, 2, 0.5f, 1}, std::sqrt(2.0f)},
        {{1, 0.5f, 0.5f, 1}, 0.0f},     {{-1, -2, 3, 1}, 3.0f},
    };
    for (const SCase &c : aCase) {
        SVec4 out;
        SAabb::SignedDistance(Box(0, 1), out, c.p);
        EXPECT_TRUE(VecNear(out, VecSplat(c.d), 1e-6f)) << c.p.x << " " << c.p.y << " " << c.p.z;
    }
}

TEST(AabbOps, ConvexVolumeRejectsBoxesWhollyOutsideOnePlane)
{
    const SAabb box = Box(-1, 1);
    EXPECT_TRUE(SAabb::FIntersectsConvexVolume(box, g_xformIdentity, 0, nullptr));

    SXform m = g_xformIdentity;
    m.row[3] = {10, 0, 0, 1};
    // Inside where x >= 8.5 and where x <= 9.5: the box spans [9, 11].
    const SVec4 aPlane[] = {{1, 0, 0, 8.5f}, {-1, 0, 0, -9.5f}};
    EXPECT_TRUE(SAabb::FIntersectsConvexVolume(box, m, 2, aPlane));
    const SVec4 aFar[] = {{1, 0, 0, 8.5f}, {-1, 0, 0, -8.5f}};
    EXPECT_FALSE(SAabb::FIntersectsConvexVolume(box, m, 2, aFar));
    const SVec4 aTouch[] = {{-1, 0, 0, -9.0f}};
    EXPECT_TRUE(SAabb::FIntersectsConvexVolume(box, m, 1, aTouch));
}

TEST(AabbOps, SegmentSlabTest)
{
    const SAabb unit = Box(0, 1);
    SVec4 out = VecSplat(-7);
    EXPECT_TRUE(SAabb::FIntersectsSegment(unit, {-1, 0.5f, 0.5f, 1}, {2, 0.5f, 0.5f, 1}, &out));
    EXPECT_TRUE(VecNear(out, {1.0f / 3, 2.0f / 3, 2.0f / 3, 2.0f / 3}, 1e-6f));

    // Outside the box's y range: rejected before clipping, out untouched.
    out = VecSplat(-7);
    EXPECT_FALSE(SAabb::FIntersectsSegment(unit, {-1, 2, 0.5f, 1}, {2, 2, 0.5f, 1}, &out));
    EXPECT_TRUE(VecNear(out, VecSplat(-7), 0.0f));

    // Parallel to y and z inside their range: only the x slab clips.
    EXPECT_TRUE(SAabb::FIntersectsSegment(unit, {0.5f, 0.3f, 0.7f, 1}, {3.5f, 0.3f, 0.7f, 1}, &out));
    EXPECT_TRUE(VecNear(out, {0, 0.5f / 3, 0.5f / 3, 0.5f / 3}, 1e-6f));
    EXPECT_TRUE(SAabb::FIntersectsSegment(unit, {0.5f, 0.3f, 0.7f, 1}, {0.6f, 0.3f, 0.7f, 1}, nullptr));

    // The ground-plane variant ignores z.
    EXPECT_TRUE(SAabb::FSegmentOverlapsXY(unit, {-1, 0.5f, 9, 1}, {2, 0.5f, 9, 1}, &out));
    EXPECT_TRUE(VecNear(out, {1.0f / 3, 2.0f / 3, 2.0f / 3, 2.0f / 3}, 1e-6f));
    EXPECT_FALSE(SAabb::FIntersectsSegment(unit, {-1, 0.5f, 9, 1}, {2, 0.5f, 9, 1}, nullptr));
    // Corner-cutting diagonal misses in the plane.
    EXPECT_FALSE(SAabb::FSegmentOverlapsXY(unit, {0.6f, 2, 0, 1}, {2, 0.6f, 0, 1}, nullptr));
}

TEST(AabbOps, SegmentSlabTestAgreesWithSampling)
{
    mathtest::SRandom rnd(1212);
    const SAabb box = {{-1, -2, -0.5f, 0}, {2, 1, 1.5f, 0}};
    for (int i = 0; i < 500; ++i) {
        const SVec4 a = rnd.Vec(-4, 4, 1);
        const SVec4 b = rnd.Vec(-4, 4, 1);
        SVec4 out;
        const bool fHit = SAabb::FIntersectsSegment(box, a, b, &out);
        bool fSampleInside = false;
        for (int k = 0; k <= 400 && !fSampleInside; ++k)
            fSampleInside = FInside(box, VecLerp(a, b, k / 400.0f), -1e-3f);
        if (fSampleInside) {
            EXPECT_TRUE(fHit) << i;
        }
        if (fHit) {
            EXPECT_TRUE(FInside(box, VecLerp(a, b, out.x), 1e-4f)) << i;
            EXPECT_TRUE(FInside(box, VecLerp(a, b, out.y), 1e-4f)) << i;
        }
    }
}
