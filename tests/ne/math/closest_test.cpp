#include "ne/math/bounds.h"
#include "ne/math/closest.h"
#include "tests/ne/math/vec_expect.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>

using mathtest::VecNear;

namespace {

float SegmentGap(const SVec4 &p, const SVec4 &q, const SVec4 &r, const SVec4 &s, float t, float u)
{
    return Length(VecLerp(p, q, t) - VecLerp(r, s, u));
}

float BoxGap(const SAabb &box, const SVec4 &p)
{
    return Length(p - VecMax(VecMin(p, box.max), box.min));
}

SVec4 PathAt(const SVec4 &start, const SVec4 &v, const SVec4 &g, float t)
{
    return start + v * t + g * (0.5f * t * t);
}

} // namespace

TEST(Closest, SegmentPairExamples)
{
    struct SCase
    {
        SVec4 r, s;
        float t, u;
    };
    const SVec4 p = {0, 0, 0, 1};
    const SVec4 q = {1, 0, 0, 1};
    const SCase aCase[] = {
        {{0.5f, -1, 1, 1}, {0.5f, 1, 1, 1}, 0.5f, 0.5f},
        {{2, -1, 1, 1}, {2, 1, 1, 1}, 1.0f, 0.5f},
        {{0.5f, 1, 0, 1}, {1.5f, 1, 0, 1}, 0.75f, 0.25f},     // parallel: middle of the overlap
        {{2, 1, 0, 1}, {3, 1, 0, 1}, 1.0f, 0.0f},             // parallel, apart
        {{0.3f, 0.2f, 0, 1}, {0.3f, 0.2f, 0, 1}, 0.3f, 0.0f}, // a point
        {{-2, 3, 0, 1}, {-1, 3, 0, 1}, 0.0f, 1.0f},
    };
    for (const SCase &c : aCase) {
        SVec4 aOut[2];
        ClosestParamsSegmentSegment(p, q, c.r, c.s, aOut);
        EXPECT_TRUE(VecNear(aOut[0], VecSplat(c.t), 1e-6f)) << c.r.x << " " << c.r.y;
        EXPECT_TRUE(VecNear(aOut[1], VecSplat(c.u), 1e-6f)) << c.r.x << " " << c.r.y;
    }
    // Both degenerate.
    SVec4 aOut[2];
    ClosestParamsSegmentSegment(p, p, q, q, aOut);
    EXPECT_EQ(aOut[0].x, 0.0f);
    EXPECT_EQ(aOut[1].x, 0.0f);
}

TEST(Closest, SegmentPairAgreesWithBruteForce)
{
    mathtest::SRandom rnd(124);
    constexpr int s_cGrid = 160;
    for (int i = 0; i < 300; ++i) {
        const SVec4 p = rnd.Vec(-3, 3, 1);
        const bool fPoint = i % 5 == 1;
        const bool fParallel = i % 3 == 0;
        const SVec4 q = fPoint ? p : rnd.Vec(-3, 3, 1);
        const SVec4 r = rnd.Vec(-3, 3, 1);
        const SVec4 s =
            fParallel ? r + (q - p) * rnd.Float(-2, 2) + rnd.Vec(-1e-3f, 1e-3f, 0) : rnd.Vec(-3, 3, 1);
        SVec4 aOut[2];
        ClosestParamsSegmentSegment(p, q, r, s, aOut);
        const float t = aOut[0].x, u = aOut[1].x;
        ASSERT_TRUE(t >= 0 && t <= 1 && u >= 0 && u <= 1) << i;
        float flBrute = FLT_MAX;
        for (int a = 0; a <= s_cGrid; ++a)
            for (int b = 0; b <= s_cGrid; ++b)
                flBrute = std::min(flBrute, SegmentGap(p, q, r, s, float(a) / s_cGrid, float(b) / s_cGrid));
        // Squared cross products and lengths below 1e-4 count as parallel or
        // as points, which costs up to about 0.01 there.
        const float flTol = fParallel || fPoint ? 1e-2f : 1e-3f;
        EXPECT_LE(SegmentGap(p, q, r, s, t, u), flBrute + flTol) << i;
    }
}

TEST(Closest, SegmentAgainstBoxExamples)
{
    const SAabb unit = {{0, 0, 0, 0}, {1, 1, 1, 0}};
    SVec4 point, fraction, distance;
    EXPECT_TRUE(
        SAabb::SegmentClosest(unit, {-1, 0.5f, 0.5f, 1}, {2, 0.5f, 0.5f, 1}, &point, &fraction, &distance));
    EXPECT_TRUE(VecNear(fraction, VecSplat(0.5f), 1e-6f));
    EXPECT_TRUE(VecNear(distance, g_vecZero, 0.0f));

    EXPECT_FALSE(SAabb::SegmentClosest(unit, {2, 2, 2, 1}, {3, 3, 3, 1}, &point, &fraction, &distance));
    EXPECT_TRUE(VecNear(fraction, g_vecZero, 0.0f));
    EXPECT_TRUE(VecNear(distance, VecSplat(std::sqrt(3.0f)), 1e-6f));

    EXPECT_FALSE(
        SAabb::SegmentClosest(unit, {-2, 0.5f, 3, 1}, {3, 0.5f, 3, 1}, &point, &fraction, &distance));
    EXPECT_TRUE(VecNear(point, {1, 0.5f, 3, 1}, 1e-5f));
    EXPECT_TRUE(VecNear(fraction, VecSplat(0.6f), 1e-6f));
    EXPECT_TRUE(VecNear(distance, VecSplat(2.0f), 1e-5f));

    EXPECT_FALSE(SAabb::SegmentClosest(unit, {-2, 0.5f, 3, 1}, {3, 0.5f, 3, 1}, nullptr, nullptr, nullptr));
}

TEST(Closest, SegmentAgainstBoxAgreesWithBruteForce)
{
    mathtest::SRandom rnd(1241);
    const SAabb box = {{-1, -0.5f, 0, 0}, {1, 2, 0.5f, 0}};
    for (int i = 0; i < 300; ++i) {
        const SVec4 p = rnd.Vec(-4, 4, 1);
        const SVec4 q = rnd.Vec(-4, 4, 1);
        SVec4 point, fraction, distance;
        SAabb::SegmentClosest(box, p, q, &point, &fraction, &distance);
        float flBrute = FLT_MAX;
        for (int k = 0; k <= 4000; ++k)
            flBrute = std::min(flBrute, BoxGap(box, VecLerp(p, q, k / 4000.0f)));
        EXPECT_NEAR(distance.x, flBrute, 2e-3f) << i;
        EXPECT_NEAR(BoxGap(box, point), distance.x, 1e-4f) << i;
        EXPECT_TRUE(VecNear(point, VecLerp(p, q, fraction.x), 1e-5f)) << i;
    }
}

TEST(Closest, CrossingsSeenAlongADirection)
{
    const SVec4 z = {0, 0, 1, 0};
    const SVec4 a0 = {0, 0, 0, 1}, a1 = {4, 0, 0, 1};
    float aOut[2];
    EXPECT_TRUE(FSegmentsCrossAlong(z, a0, a1, {1, -1, 5, 1}, {1, 3, 7, 1}, aOut));
    EXPECT_NEAR(aOut[0], 0.25f, 1e-6f);
    EXPECT_NEAR(aOut[1], 0.25f, 1e-6f);

    const SVec4 b0 = {5, -1, 5, 1}, b1 = {5, 3, 7, 1};
    EXPECT_FALSE(FSegmentsCrossAlong(z, a0, a1, b0, b1, aOut));
    EXPECT_NEAR(aOut[0], 1.25f, 1e-6f);
    EXPECT_TRUE(SegmentsCrossParamsAlong(z, a0, a1, b0, b1, aOut));
    EXPECT_NEAR(aOut[0], 1.25f, 1e-6f);
    EXPECT_NEAR(aOut[1], 0.25f, 1e-6f);
    EXPECT_TRUE(SegmentsCrossParamsXY(a0, a1, b0, b1, aOut));
    EXPECT_NEAR(aOut[0], 1.25f, 1e-6f);
    EXPECT_NEAR(aOut[1], 0.25f, 1e-6f);

    // Parallel in the view.
    EXPECT_FALSE(FSegmentsCrossAlong(z, a0, a1, {0, 1, 0, 1}, {4, 1, 3, 1}, aOut));
    EXPECT_FALSE(SegmentsCrossParamsXY(a0, a1, {0, 1, 0, 1}, {4, 1, 3, 1}, aOut));
    // Seen along y the same pair crosses where x and z agree.
    EXPECT_TRUE(SegmentsCrossParamsAlong({0, 1, 0, 0}, a0, a1, {0, 5, -1, 1}, {4, 5, 1, 1}, aOut));
    EXPECT_NEAR(aOut[0], 0.5f, 1e-6f);
    EXPECT_NEAR(aOut[1], 0.5f, 1e-6f);
}

TEST(Closest, BarycentricWeights)
{
    const SVec4 v0 = {0, 0, 0, 1}, v1 = {1, 0, 0, 1}, v2 = {0, 1, 0, 1};
    SVec4 w;
    BarycentricWeights(w, v0, v1, v2, {0.2f, 0.3f, 0, 1});
    EXPECT_TRUE(VecNear(w, {0.5f, 0.2f, 0.3f, 0.3f}, 1e-6f));
    BarycentricWeights(w, v0, v1, v2, {0.2f, 0.3f, 5, 1});
    EXPECT_TRUE(VecNear(w, {0.5f, 0.2f, 0.3f, 0.3f}, 1e-6f));

    mathtest::SRandom rnd(1240);
    for (int i = 0; i < 100; ++i) {
        const SVec4 a = rnd.Vec(-5, 5, 1), b = rnd.Vec(-5, 5, 1), c = rnd.Vec(-5, 5, 1);
        const SVec4 x = rnd.Vec(-5, 5, 1);
        BarycentricWeights(w, a, b, c, x);
        const SVec4 back = a * w.x + b * w.y + c * w.z;
        // The rebuilt point is x projected onto the plane: x - back is normal to it.
        const SVec4 n = Cross(b - a, c - a);
        const SVec4 off = x - back;
        EXPECT_LT(Length(Cross(off, n)), 1e-3f * Length(n) * (1 + Length(off))) << i;
    }

    // Degenerate corners span no plane: finite weights along the longest edge.
    BarycentricWeights(w, {0, 0, 0, 1}, {1, 0, 0, 1}, {3, 0, 0, 1}, {2, 1, 0, 1});
    EXPECT_TRUE(VecNear(w, {1.0f / 3, 0, 2.0f / 3, 2.0f / 3}, 1e-6f));
    BarycentricWeights(w, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {2, 1, 0, 1});
    EXPECT_TRUE(VecNear(w, {1, 0, 0, 0}, 0.0f));
}

TEST(Closest, BallisticStationaryTimes)
{
    struct SCase
    {
        SVec4 target, velocity;
        int cTime;
        float aTime[3];
    };
    const SVec4 start = {0, 0, 0, 1};
    const SVec4 g = {0, 0, -10, 0};
    const SCase aCase[] = {
        {{20, 0, 0, 1}, {10, 0, 10, 0}, 1, {2}},
        {{20, 3, 0, 1}, {10, 0, 10, 0}, 1, {2}},
        {{10, 0, 30, 1}, {10, 0, 10, 0}, 1, {1}},
        {{0, 0, -5, 1}, {0, 0, 10, 0}, 2, {-0.41421f, 2.41421f}}, // nearly vertical, not clamped
        {{5, 0, -20, 1}, {3, 4, 0, 0}, 3, {1.9123f, 0, 0}},
        {{0, 0, 50, 1}, {0.5f, 0, 10, 0}, 1, {1}}, // never that high: the apex
    };
    for (const SCase &c : aCase) {
        float aTime[3] = {};
        ASSERT_EQ(BallisticClosestTimes(c.target, start, c.velocity, g, aTime), c.cTime) << c.target.x;
        for (int k = 0; k < c.cTime; ++k)
            EXPECT_NEAR(aTime[k], c.aTime[k], 2e-4f) << c.target.x << " time " << k;
    }

    // Without vertical acceleration the path is a straight line.
    float aTime[3];
    ASSERT_EQ(BallisticClosestTimes({4, 3, 0, 1}, start, {2, 0, 0, 0}, g_vecZero, aTime), 1);
    EXPECT_NEAR(aTime[0], 2.0f, 1e-6f);
}

TEST(Closest, BallisticClosestPointAgreesWithSampling)
{
    mathtest::SRandom rnd(12400);
    const SVec4 g = {0, 0, -10, 0};
    for (int i = 0; i < 300; ++i) {
        const SVec4 start = rnd.Vec(-5, 5, 1);
        SVec4 v = rnd.Vec(-10, 10, 0);
        if (LengthXY(v) < 1.0f)
            v.x += 2.0f;
        const SVec4 target = rnd.Vec(-20, 20, 1);
        SVec4 point, time, distance;
        const SVec4 ret = ClosestPointBallisticPath(target, start, v, g, &point, &time, &distance);
        EXPECT_TRUE(VecNear(ret, point, 0.0f));
        EXPECT_TRUE(VecNear(point, PathAt(start, v, g, time.x), 1e-3f)) << i;
        float flBrute = FLT_MAX;
        for (int k = 0; k <= 20000; ++k)
            flBrute = std::min(flBrute, Length(PathAt(start, v, g, k * 1e-3f) - target));
        EXPECT_NEAR(distance.x, flBrute, 2e-3f * (1 + flBrute)) << i;
    }
}

TEST(Closest, SegmentAgainstSampledBallisticPath)
{
    float time = -1, fraction = -1;
    ClosestSegmentBallisticPath({10, 0, -5, 1}, {10, 0, 20, 1}, {0, 0, 0, 1}, {10, 0, 10, 0}, {0, 0, -10, 0},
                                2.0f, 8, time, fraction);
    EXPECT_NEAR(time, 1.0f, 1e-6f);
    EXPECT_NEAR(fraction, 0.4f, 1e-6f);

    // No samples: nothing to compare, both zero.
    ClosestSegmentBallisticPath({10, 0, -5, 1}, {10, 0, 20, 1}, {0, 0, 0, 1}, {10, 0, 10, 0}, {0, 0, -10, 0},
                                2.0f, 0, time, fraction);
    EXPECT_EQ(time, 0.0f);
    EXPECT_EQ(fraction, 0.0f);
}
