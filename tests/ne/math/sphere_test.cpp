#include "ne/math/scalar.h"
#include "ne/math/sphere.h"
#include "tests/ne/math/vec_expect.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>

using mathtest::VecNear;

namespace {

// Distance from (x, rho) to the circular sector of half-angle phi and radius
// flRange about the positive x axis: the cone sector cut through its axis.
float SectorGap(float x, float rho, float phi, float flRange)
{
    const float flLen = std::hypot(x, rho);
    const float flAngle = std::atan2(rho, x);
    if (flAngle <= phi && flLen <= flRange)
        return 0.0f;
    float flBest = flAngle <= phi ? flLen - flRange : FLT_MAX;
    for (float flSign : {1.0f, -1.0f}) {
        const float ex = std::cos(phi), ey = flSign * std::sin(phi);
        const float t = std::clamp(x * ex + rho * ey, 0.0f, flRange);
        flBest = std::min(flBest, std::hypot(x - t * ex, rho - t * ey));
    }
    return flBest;
}

// Distance from x to the triangle by dense sampling of its barycentric grid.
float TriangleGapSampled(const SVec4 &x, const SVec4 &a, const SVec4 &b, const SVec4 &c)
{
    constexpr int s_cGrid = 150;
    float flBest = FLT_MAX;
    for (int i = 0; i <= s_cGrid; ++i)
        for (int j = 0; i + j <= s_cGrid; ++j) {
            const float u = float(i) / s_cGrid, v = float(j) / s_cGrid;
            flBest = std::min(flBest, Length(a + (b - a) * u + (c - a) * v - x));
        }
    return flBest;
}

} // namespace

TEST(Sphere, BoundingSpheresOfPointsAndSpheres)
{
    const SVec4 aPoint[] = {{0, 0, 0, 1}, {4, 0, 0, 1}, {0, 2, 0, 1}, {1, 1, 5, 1}, {2, 2, -1, 1}};
    SSphere s;
    EXPECT_EQ(SphereFromPoints(&s, 5, aPoint), &s);
    EXPECT_TRUE(VecNear(s, {2, 1, 2, std::sqrt(10.0f)}, 1e-5f));
    EXPECT_EQ(SphereFromPoints(nullptr, 5, aPoint), nullptr);

    const SSphere aSphere[] = {SSphere(0, 0, 0, 1), SSphere(4, 0, 0, 2), SSphere(0, 3, 0, 0.5f)};
    EXPECT_EQ(SphereFromSpheres(&s, 3, aSphere), &s);
    EXPECT_TRUE(VecNear(s, {2.5f, 0.75f, 0, 3.8634f}, 1e-4f));

    // Nothing to bound: a zero sphere rather than a non-finite one.
    SphereFromSpheres(&s, 0, nullptr);
    EXPECT_TRUE(VecNear(s, g_vecZero, 0.0f));
    SphereFromPoints(&s, 0, nullptr);
    EXPECT_TRUE(VecNear(s, g_vecZero, 0.0f));

    // Every input lies inside the result.
    mathtest::SRandom rnd(125);
    SSphere aRandom[37];
    for (SSphere &r : aRandom)
        r = SSphere(rnd.Float(-9, 9), rnd.Float(-9, 9), rnd.Float(-9, 9), rnd.Float(0, 3));
    SphereFromSpheres(&s, 37, aRandom);
    for (const SSphere &r : aRandom)
        EXPECT_LE(Length(r - s) + r.w, s.w + 1e-4f);
}

TEST(Sphere, IntersectionCircleOfTwoSpheres)
{
    SVec4 centre, normal, radius;
    ASSERT_TRUE(
        SSphere::FIntersectionCircle(SSphere(0, 0, 0, 2), SSphere(3, 0, 0, 2), centre, normal, radius));
    EXPECT_TRUE(VecNear(centre, {1.5f, 0, 0, 0}, 1e-6f, 3));
    EXPECT_TRUE(VecNear(normal, {1, 0, 0, 0}, 1e-6f, 3));
    EXPECT_TRUE(VecNear(radius, VecSplat(std::sqrt(1.75f)), 1e-6f));

    ASSERT_TRUE(
        SSphere::FIntersectionCircle(SSphere(0, 0, 0, 2), SSphere(4, 0, 0, 2), centre, normal, radius));
    EXPECT_TRUE(VecNear(radius, g_vecZero, 1e-3f));

    const SSphere aApart[] = {SSphere(5, 0, 0, 2), SSphere(0.5f, 0, 0, 1), SSphere(0, 0, 0, 2)};
    for (const SSphere &other : aApart) {
        centre = VecSplat(7);
        EXPECT_FALSE(SSphere::FIntersectionCircle(SSphere(0, 0, 0, 2), other, centre, normal, radius));
        EXPECT_TRUE(VecNear(centre, VecSplat(7), 0.0f));
    }
}

TEST(Sphere, ConeSectorTest)
{
    const SVec4 apex = {0, 0, 0, 1};
    const SVec4 axis = {1, 0, 0, 0};
    const SVec4 range = VecSplat(10);
    const SVec4 cos30 = VecSplat(std::cos(g_flPi / 6));
    struct SCase
    {
        SSphere s;
        bool fHit;
    };
    const SCase aCase[] = {
        {SSphere(-0.5f, 0.5f, -0.3f, 1), true}, // apex inside the sphere, whatever the direction
        {SSphere(5, 0, 0, 0.1f), true},         // on the axis
        {SSphere(11, 0, 0, 0.5f), false},       // beyond the range
        {SSphere(10.8f, 0, 0, 1), true},        // reaching back into the range
        {SSphere(0, 5, 0, 1), false},           // beside the apex
        {SSphere(5, 3.2f, 0, 0.5f), true},      // 33 degrees off, reaching in
        {SSphere(5, 4.5f, 0, 0.5f), false},     // 42 degrees off
        {SSphere(-5, 0, 0, 2), false},          // behind
    };
    for (const SCase &c : aCase)
        EXPECT_EQ(FSphereIntersectsCone(c.s, apex, range, axis, cos30), c.fHit) << c.s.x << " " << c.s.y;
}

TEST(Sphere, ConeSectorAgreesWithExactDistance)
{
    mathtest::SRandom rnd(1250);
    const SVec4 apex = {1, -1, 2, 1};
    const SVec4 axis = SVec4{1, 2, -2, 0} * (1.0f / 3.0f);
    const float flRange = 6.0f;
    int cChecked = 0;
    for (int i = 0; i < 2000; ++i) {
        const float flHalf = rnd.Float(0.05f, 1.5f);
        const SVec4 c = apex + rnd.Vec(-8, 8, 0);
        const float r = rnd.Float(0.05f, 3);
        const SVec4 d = c - apex;
        const float x = Dot3(d, axis);
        const float flGap = SectorGap(x, Length(d - axis * x), flHalf, flRange);
        if (std::fabs(flGap - r) < 1e-3f)
            continue;
        ++cChecked;
        const SSphere s(c.x, c.y, c.z, r);
        EXPECT_EQ(FSphereIntersectsCone(s, apex, VecSplat(flRange), axis, VecSplat(std::cos(flHalf))),
                  flGap < r)
            << i << " gap " << flGap << " radius " << r;
    }
    EXPECT_GT(cChecked, 1900);
}

TEST(Sphere, TriangleTestAgreesWithDistance)
{
    const SVec4 v0 = {0, 0, 0, 1}, v1 = {4, 0, 0, 1}, v2 = {0, 4, 0, 1};
    // Above the face at just more than, and just less than, the radius.
    EXPECT_FALSE(FSphereIntersectsTriangle(SSphere(1, 1, 1.001f, 1), v0, v1, v2));
    EXPECT_TRUE(FSphereIntersectsTriangle(SSphere(1, 1, 0.999f, 1), v0, v1, v2));
    EXPECT_TRUE(FSphereIntersectsTriangle(SSphere(4.2f, 0, 0, 0.5f), v0, v1, v2)); // a corner inside

    mathtest::SRandom rnd(1251);
    int cChecked = 0;
    for (int i = 0; i < 400; ++i) {
        const SVec4 a = rnd.Vec(-3, 3, 1), b = rnd.Vec(-3, 3, 1), c = rnd.Vec(-3, 3, 1);
        const SSphere s(SVec4{rnd.Float(-4, 4), rnd.Float(-4, 4), rnd.Float(-4, 4), rnd.Float(0.1f, 2.5f)});
        const float flGap = TriangleGapSampled(s, a, b, c);
        if (std::fabs(flGap - s.w) < 0.06f)
            continue;
        ++cChecked;
        EXPECT_EQ(FSphereIntersectsTriangle(s, a, b, c), flGap < s.w) << i;
    }
    EXPECT_GT(cChecked, 300);
}

TEST(Sphere, SolidAngleOfTriangles)
{
    const SVec4 a = {1, 0, 0, 0}, b = {0, 1, 0, 0}, c = {0, 0, 1, 0};
    EXPECT_NEAR(SolidAngleTriangle(a, b, c), g_flPi / 2, 1e-6f);
    EXPECT_NEAR(SolidAngleTriangle(a, c, b), g_flPi / 2, 1e-6f);

    // A wide triangle just below the horizon covers almost a half-space.
    const float flAngle = SolidAngleTriangle({1e4f, 0, -1, 0}, {-5e3f, 8660, -1, 0}, {-5e3f, -8660, -1, 0});
    EXPECT_GT(flAngle, 6.27f);
    EXPECT_LE(flAngle, g_flTwoPi);

    // The faces of a tetrahedron around the observer cover the whole sphere.
    mathtest::SRandom rnd(1252);
    for (int i = 0; i < 50; ++i) {
        SVec4 aV[4];
        for (int k = 0; k < 3; ++k)
            aV[k] = rnd.Vec(-3, 3, 0);
        // The fourth corner opposite the other three's centroid, so the origin is inside.
        aV[3] = (aV[0] + aV[1] + aV[2]) * -rnd.Float(0.5f, 2);
        const float flSum = SolidAngleTriangle(aV[0], aV[1], aV[2]) +
                            SolidAngleTriangle(aV[0], aV[1], aV[3]) +
                            SolidAngleTriangle(aV[0], aV[2], aV[3]) + SolidAngleTriangle(aV[1], aV[2], aV[3]);
        EXPECT_NEAR(flSum, 2 * g_flTwoPi, 1e-3f) << i;
    }
}
