#include "ne/math/bounds.h"
#include "ne/math/simd_ref.h"
#include "ne/math/vec.h"
#include "tests/ne/math/vec_expect.h"

#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>

using mathtest::VecNear;

// The hardware estimates differ between processors; one Newton step leaves
// a relative error of a few 1e-7.
constexpr float s_flRelTol = 1e-6f;

TEST(Vec4, LengthIgnoresW)
{
    EXPECT_NEAR(Length({3, 4, 0, 100}), 5.0f, 5.0f * s_flRelTol);
    EXPECT_NEAR(LengthXY({3, 4, 100, 100}), 5.0f, 5.0f * s_flRelTol);
    EXPECT_EQ(LengthSq({1, 2, 3, 100}), 14.0f);
}

TEST(Vec4, LengthIsExactlyZeroBelowSmallestNormalSquare)
{
    EXPECT_EQ(Length({1e-20f, 0, 0, 0}), 0.0f);
    EXPECT_EQ(Length(g_vecZero), 0.0f);
    // 2^-63 squared is exactly the smallest normal float: not below it.
    const float flEdge = std::ldexp(1.0f, -63);
    EXPECT_NEAR(Length({flEdge, 0, 0, 0}), flEdge, flEdge * s_flRelTol);
    EXPECT_EQ(Length({std::nextafter(flEdge, 0.0f), 0, 0, 0}), 0.0f);
    EXPECT_NEAR(SqrtEst(FLT_MIN), flEdge, flEdge * s_flRelTol);
    EXPECT_EQ(SqrtEst(-4.0f), 0.0f);
}

TEST(Vec4, NormalizeFallsBackWhenSquaredLengthNotAbove1em30)
{
    EXPECT_TRUE(VecNear(Normalize({1e-20f, 0, 0, 0}), {1, 0, 0, 0}, 0.0f));
    EXPECT_TRUE(VecNear(Normalize(g_vecZero, g_vecZAxis), g_vecZAxis, 0.0f));

    // Find the largest y whose square is not above 1e-30: it falls back,
    // the next float up normalises.
    float y = 1e-15f;
    while (y * y > 1e-30f)
        y = std::nextafter(y, 0.0f);
    while (std::nextafter(y, 1.0f) * std::nextafter(y, 1.0f) <= 1e-30f)
        y = std::nextafter(y, 1.0f);
    EXPECT_TRUE(VecNear(Normalize({0, y, 0, 0}), {1, 0, 0, 0}, 0.0f));
    EXPECT_TRUE(VecNear(Normalize({0, std::nextafter(y, 1.0f), 0, 0}), {0, 1, 0, 0}, s_flRelTol));
}

TEST(Vec4, NormalizeScalesAllFourLanes)
{
    EXPECT_TRUE(VecNear(Normalize({0, 0, 2, 4}), {0, 0, 1, 2}, 2 * s_flRelTol));
}

TEST(Vec4, CrossIsRightHandedAndClearsW)
{
    EXPECT_TRUE(VecNear(Cross({1, 0, 0, 7}, {0, 1, 0, 9}), {0, 0, 1, 0}, 0.0f));
    EXPECT_TRUE(VecNear(Cross({0, 1, 0, 0}, {0, 0, 1, 0}), {1, 0, 0, 0}, 0.0f));
    EXPECT_EQ(Cross({1, 2, 3, INFINITY}, {4, 5, 6, INFINITY}).w, 0.0f);
}

TEST(Vec4, RecipEstimatesMatchDivisionAndSqrt)
{
    for (float x : {1e-30f, 0.001f, 0.5f, 1.0f, 3.0f, 12345.0f, 1e30f}) {
        EXPECT_NEAR(RecipEst(x), 1.0f / x, s_flRelTol / x) << x;
        EXPECT_NEAR(RecipSqrtEst(x), 1.0f / std::sqrt(x), s_flRelTol / std::sqrt(x)) << x;
    }
}

TEST(Vec4, SimdMatchesScalarReferenceOnRandomVectors)
{
    mathtest::SRandom rnd(101);
    for (int i = 0; i < 1000; ++i) {
        const float flScale = std::pow(10.0f, rnd.Float(-12.0f, 15.0f));
        const SVec4 a = rnd.Vec(-1, 1, rnd.Float(-1, 1)) * flScale;
        const SVec4 b = rnd.Vec(-1, 1, rnd.Float(-1, 1));
        const float l = mathref::Length(a);
        EXPECT_NEAR(Length(a), l, l * s_flRelTol);
        EXPECT_TRUE(VecNear(Normalize(a), mathref::Normalize(a, g_vecXAxis), 2 * s_flRelTol));
        EXPECT_TRUE(VecNear(Cross(a * (1.0f / flScale), b), mathref::Cross(a * (1.0f / flScale), b), 1e-6f));
    }
}

TEST(Aabb, GrowingTheEmptyBoxByOnePointGivesThatPoint)
{
    SAabb box = g_aabbEmpty;
    const SVec4 p = {1, -2, 3, 1};
    SAabb::AddPoint(box, p);
    EXPECT_TRUE(VecNear(box.min, p, 0.0f));
    EXPECT_TRUE(VecNear(box.max, p, 0.0f));
    EXPECT_EQ(g_aabbEmpty.min.w, FLT_MAX);
    EXPECT_EQ(g_aabbEmpty.max.x, -FLT_MAX);
}
