#include "ne/math/scalar.h"
#include "ne/math/vec.h"
#include "tests/ne/math/vec_expect.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

using mathtest::VecNear;

TEST(Scalar, WrapAngleKeepsPiAndWrapsBeyond)
{
    struct SCase
    {
        float x, expected;
    };
    const SCase aCase[] = {
        {g_flPi, g_flPi},   {-g_flPi, -g_flPi}, {1.5f * g_flPi, -0.5f * g_flPi}, {-7.0f, -0.7168147f},
        {7.0f, 0.7168147f}, {0.25f, 0.25f},     {100.0f, -0.5309649f},
    };
    for (const SCase &c : aCase)
        EXPECT_NEAR(WrapAngle(c.x), c.expected, 1e-5f) << c.x;
    EXPECT_EQ(WrapAngle(g_flPi), g_flPi);
}

TEST(Scalar, AngleArithmeticTakesTheShorterWay)
{
    // From 3 to -3 the shorter way crosses pi.
    EXPECT_NEAR(std::fabs(LerpAngle(3.0f, -3.0f, 0.5f)), g_flPi, 1e-5f);
    EXPECT_NEAR(WrapAngleNear(-3.0f, 3.0f), -3.0f + g_flTwoPi, 1e-6f);
    EXPECT_NEAR(ClampAngleDelta(-3.0f, 3.0f, 0.1f), 3.1f, 1e-5f);
    EXPECT_NEAR(ClampAngleDelta(0.5f, 0.0f, 1.0f), 0.5f, 1e-7f);
    // The arc [2.5, 3.5] wraps through pi; 0 is clamped to its nearer end.
    EXPECT_NEAR(ClampAngleToArc({2.5f, 3.5f}, 0.0f), 2.5f, 1e-5f);
    EXPECT_NEAR(ClampAngleToArc({2.5f, 3.5f}, -3.0f), -3.0f, 1e-5f);
}

TEST(Scalar, SinCosMatchesLibraryAcrossTurns)
{
    for (float x = -20.0f; x <= 20.0f; x += 0.01f) {
        float s, c;
        SinCos(x, s, c);
        EXPECT_NEAR(s, std::sin(x), 2e-6f) << x;
        // The cosine is sqrt(1 - s^2): near its zeros the sine's rounding
        // is magnified.
        EXPECT_NEAR(c, std::cos(x), std::fabs(std::cos(x)) > 0.1f ? 2e-6f : 2e-4f) << x;
    }
    float s, c;
    EXPECT_EQ(SinCos(0.4f * g_flPi, s, c), 0);
    EXPECT_EQ(SinCos(0.6f * g_flPi, s, c), 1);
    EXPECT_EQ(SinCos(-0.4f * g_flPi, s, c), 0);

    SinCosRecord rec;
    SinCosRecord::Set(rec, 5.0f, 1.0f);
    EXPECT_EQ(rec.fValue, 5.0f);
    EXPECT_EQ(rec.fAngle, 1.0f);
    EXPECT_NEAR(rec.fCos, std::cos(1.0f), 2e-6f);
    EXPECT_NEAR(rec.fSin, std::sin(1.0f), 2e-6f);
}

TEST(Scalar, ClampsTreatNaNAsLowerBound)
{
    EXPECT_EQ(ClampAbs(2.0f, 1.0f), 1.0f);
    EXPECT_EQ(ClampAbs(-2.0f, 1.0f), -1.0f);
    EXPECT_EQ(ClampAbs(0.5f, 1.0f), 0.5f);
    EXPECT_EQ(ClampAbs(std::numeric_limits<float>::quiet_NaN(), 1.0f), -1.0f);
    EXPECT_EQ(ClampToRange({1, 2}, 0.0f), 1.0f);
    EXPECT_EQ(ClampToRange({1, 2}, 3.0f), 2.0f);
    EXPECT_EQ(ClampToRange({1, 2}, 1.5f), 1.5f);
}

TEST(Scalar, RemapsClampAndHandleDegenerateRanges)
{
    const SRemap r = {1, 3, 10, 20};
    struct SCase
    {
        float x, linear, smooth, inverse;
    };
    const SCase aCase[] = {
        {0.0f, 10.0f, 10.0f, 1.0f},
        {2.0f, 15.0f, 15.0f, 1.0f},
        {2.5f, 17.5f, 10.0f + 10.0f * 0.84375f, 1.0f},
        {9.0f, 20.0f, 20.0f, 1.0f},
    };
    for (const SCase &c : aCase) {
        EXPECT_NEAR(RemapClamped(r, c.x), c.linear, 1e-5f) << c.x;
        EXPECT_NEAR(SmoothStepRemap(r, c.x), c.smooth, 1e-5f) << c.x;
        if (c.x > 0.0f) {
            EXPECT_NEAR(RemapClampedOdd(r, -c.x), -c.linear, 1e-5f) << c.x;
            EXPECT_NEAR(SmoothStepRemapOdd(r, -c.x), -c.smooth, 1e-5f) << c.x;
        }
    }
    EXPECT_NEAR(RemapClampedInverse(r, 15.0f), 2.0f, 1e-6f);
    EXPECT_NEAR(RemapClampedInverse(r, 25.0f), 3.0f, 1e-6f);

    const SRemap degenerate = {1, 1, 5, 7};
    EXPECT_EQ(RemapClamped(degenerate, 2.0f), 7.0f);
    EXPECT_EQ(RemapClamped(degenerate, 1.0f), 5.0f);
    EXPECT_EQ(SmoothStepRemap(degenerate, 2.0f), 7.0f);
    // The degenerate test is |range| >= 1e-4 to interpolate.
    EXPECT_EQ(RemapClamped({0, 0.99e-4f, 0, 1}, 0.5e-4f), 1.0f);
    EXPECT_NEAR(RemapClamped({0, 1e-4f, 0, 1}, 0.5e-4f), 0.5f, 1e-6f);
    EXPECT_EQ(RemapClampedInverse({0, 1, 5, 5}, 6.0f), 1.0f);
    EXPECT_EQ(RemapClampedInverse({0, 1, 5, 5}, 5.0f), 0.0f);
}

TEST(Scalar, SmallHelpers)
{
    EXPECT_TRUE(FNearlyEqual(1.0f, 1.05f, 0.1f));
    EXPECT_FALSE(FNearlyEqual(1.0f, 1.1f, 0.1f));
    EXPECT_NEAR(FmodPositive(-1.0f, 3.0f), 2.0f, 1e-6f);
    EXPECT_NEAR(FmodPositive(4.0f, 3.0f), 1.0f, 1e-6f);
    const float a[4] = {0, 1, 2, 3}, b[4] = {4, 5, 6, 7};
    float out[4];
    LerpVec4Fields(out, a, b, 0.25f);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[3], 4.0f);
}

TEST(Scalar, SolveQuadraticCases)
{
    struct SCase
    {
        float a, b, c;
        int cRoot;
        float r0, r1;
    };
    const SCase aCase[] = {
        {1, -3, 2, 2, 1, 2},  {1, 2, 1, 1, -1, 0},
        {1, 0, 1, 0, 0, 0},   {2, 0, -8, 2, -2, 2},
        {-1, 0, 4, 2, -2, 2}, {1, 1e4f, 1, 2, -1e4f, -1e-4f}, // the small root keeps its precision
        {0, 2, -4, 1, 2, 0},                                  // a linear equation, not an infinite root
        {0, 0, 1, 0, 0, 0},
    };
    for (const SCase &c : aCase) {
        float aRoot[2] = {};
        ASSERT_EQ(SolveQuadratic(c.a, c.b, c.c, aRoot), c.cRoot) << c.a << " " << c.b << " " << c.c;
        if (c.cRoot >= 1) {
            EXPECT_NEAR(aRoot[0], c.r0, std::fabs(c.r0) * 1e-5f);
        }
        if (c.cRoot == 2) {
            EXPECT_NEAR(aRoot[1], c.r1, std::fabs(c.r1) * 1e-5f);
        }
    }
    float aRoot[2];
    ASSERT_EQ(SolveQuadraticVec({2, -3, 1, 0}, 0.0f, aRoot), 2); // x^2 - 3x + 2
    EXPECT_NEAR(aRoot[1], 2.0f, 1e-6f);
}

TEST(Scalar, SolveQuadraticSafeAndClassifyUseRelativeThresholds)
{
    float aRoot[2];
    ASSERT_EQ(SolveQuadraticSafe(0, 2, -4, aRoot), 1);
    EXPECT_EQ(aRoot[0], 2.0f);
    EXPECT_EQ(SolveQuadraticSafe(0, 0, 1, aRoot), 0);
    ASSERT_EQ(SolveQuadraticSafe(1, -3, 2, aRoot), 2);

    EXPECT_EQ(ClassifyQuadratic(1, 0, 0), 0);
    EXPECT_EQ(ClassifyQuadratic(1e-7f, 1, 0), 1); // a below 1e-6 |b|
    EXPECT_EQ(ClassifyQuadratic(1e-5f, 1, 0), 0);
    EXPECT_EQ(ClassifyQuadratic(0, 1e-7f, 1), 2); // b below 1e-6 |c|
    EXPECT_EQ(ClassifyQuadratic(0, 0, 0), 2);
}

TEST(Scalar, IntegerDivisionsRoundAsDocumented)
{
    EXPECT_EQ(DivRoundUp(7, 2), 4);
    EXPECT_EQ(DivRoundUp(8, 2), 4);
    EXPECT_EQ(DivRoundUp(-7, 2), -3);
    EXPECT_EQ(DivRoundUp(0, 5), 0);
    EXPECT_EQ(DivRoundUp(std::numeric_limits<int>::max(), 2), 1 << 30);
    EXPECT_EQ(DivRoundUp64(int64_t(1) << 40, 3), ((int64_t(1) << 40) + 2) / 3);
    EXPECT_EQ(DivFloor(-7, 2), -4);
    EXPECT_EQ(DivFloor(-8, 2), -4);
    EXPECT_EQ(DivFloor(7, 2), 3);
    EXPECT_EQ(DivFloor(std::numeric_limits<int>::min(), 2), std::numeric_limits<int>::min() / 2);
    EXPECT_EQ(ModPositive(-7, 3), 2);
    EXPECT_EQ(ModPositive(7, 3), 1);
    EXPECT_EQ(RoundToInt(-2.5f), -3);
    EXPECT_EQ(RoundToInt(2.5f), 3);
    EXPECT_EQ(RoundToInt(-2.4f), -2);
    EXPECT_EQ(RoundToInt(0.49999997f), 0);
    EXPECT_EQ(RoundToInt(8388609.0f), 8388609);
}

namespace {
struct SKey
{
    float fKey;
    int iTag;
};
} // namespace

TEST(Scalar, LookupPiecewiseLinearFindsBracketingEntry)
{
    SKey aEntry[20];
    for (int i = 0; i < 20; ++i)
        aEntry[i] = {static_cast<float>(i * i), i};
    struct SCase
    {
        int count;
        float x;
        int iEntry;
        float fraction;
    };
    const SCase aCase[] = {
        {20, -5.0f, 0, 0.0f},                        // below the first key
        {20, 0.0f, 0, 0.0f},                         //
        {20, 2.5f, 1, 0.5f},                         // between 1 and 4
        {20, 100.0f, 10, 0.0f},                      // exactly on a key (found after bisecting)
        {20, 110.5f, 10, 0.5f},                      // between 100 and 121
        {20, 361.0f, 18, 1.0f},                      // on the last key
        {20, 1000.0f, 18, 1.0f},                     // beyond the last key
        {5, 12.0f, 3, 3.0f / 7},                     // short table, scan only
        {5, 20.0f, 3, 1.0f},     {1, 3.0f, 0, 0.0f}, // a single entry has no pair
    };
    for (const SCase &c : aCase) {
        float fraction = -1.0f;
        const void *pEntry = nullptr;
        LookupPiecewiseLinear(sizeof(SKey), c.count, aEntry, c.x, fraction, pEntry);
        ASSERT_NE(pEntry, nullptr);
        EXPECT_EQ(static_cast<const SKey *>(pEntry)->iTag, c.iEntry) << c.x;
        EXPECT_NEAR(fraction, c.fraction, 1e-6f) << c.x;
    }
    float fraction = -1.0f;
    const void *pEntry = aEntry;
    LookupPiecewiseLinear(sizeof(SKey), 0, aEntry, 1.0f, fraction, pEntry);
    EXPECT_EQ(pEntry, nullptr);
}

TEST(Scalar, FloatComparisonsSortNaNFirst)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float a[3] = {1, 2, 3}, b[3] = {1, 2, 4}, c[3] = {1, nan, 0};
    EXPECT_EQ(CompareFloatArrays(3, a, b), -1);
    EXPECT_EQ(CompareFloatArrays(3, b, a), 1);
    EXPECT_EQ(CompareFloatArrays(3, a, a), 0);
    EXPECT_EQ(CompareFloatArrays(3, c, a), -1);
    EXPECT_EQ(CompareFloatArrays(3, a, c), -1);

    SKey aKey[5] = {{3, 0}, {-1, 1}, {2, 2}, {10, 3}, {0, 4}};
    SortItems(sizeof(SKey), 5, aKey);
    for (int i = 1; i < 5; ++i)
        EXPECT_LE(aKey[i - 1].fKey, aKey[i].fKey);

    const unsigned char x[3] = {1, 200, 3}, y[3] = {1, 10, 9};
    EXPECT_EQ(CompareBytesN(3, x, y), 190);
    EXPECT_EQ(CompareBytesN(1, x, y), 0);
    EXPECT_EQ(CompareBytesN(0, x, y), 0);
}

TEST(Scalar, HalfFloatsRoundToNearestEven)
{
    struct SCase
    {
        float f;
        uint16_t h;
    };
    const SCase aCase[] = {
        {0.0f, 0x0000},           {-0.0f, 0x8000},          {1.0f, 0x3c00},
        {-2.0f, 0xc000},          {65504.0f, 0x7bff},       {65520.0f, 0x7c00},
        {1e10f, 0x7c00},          {0.33325195f, 0x3555},    {5.9604645e-8f, 0x0001}, // smallest subnormal
        {6.1035156e-5f, 0x0400},                                                     // smallest normal
        {1.0009766f, 0x3c01},     {1.00048828125f, 0x3c00}, // a tie rounds to the even mantissa
        {1.00146484375f, 0x3c02}, {2.9802322e-8f, 0x0000},  // half the smallest subnormal: tie to zero
    };
    for (const SCase &c : aCase) {
        uint16_t h = 0;
        HalfFromFloat(h, c.f);
        EXPECT_EQ(h, c.h) << c.f;
    }
    // Every finite half survives the round trip.
    for (uint32_t h = 0; h < 0x10000; ++h) {
        if ((h & 0x7c00u) == 0x7c00u)
            continue;
        uint16_t back = 0;
        HalfFromFloat(back, FloatFromHalf(static_cast<uint16_t>(h)));
        EXPECT_EQ(back, h);
    }
    EXPECT_TRUE(std::isinf(FloatFromHalf(0x7c00)));
    EXPECT_TRUE(std::isnan(FloatFromHalf(0x7e00)));
    uint16_t h = 0;
    HalfFromFloat(h, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(FloatFromHalf(h)));

    uint16_t aHalf[3];
    PackHalf3(aHalf, {1.0f, -2.0f, 0.5f, 9.0f});
    SVec4 v;
    UnpackHalf3(aHalf, v);
    EXPECT_TRUE(VecNear(v, {1.0f, -2.0f, 0.5f, 0.0f}, 0.0f));
}

TEST(Scalar, ColourConversions)
{
    float aRgba[4];
    ColorFromRgba8(0x80ff0000u, aRgba); // from the low byte: red 0, green 0, blue 255, alpha 128
    EXPECT_EQ(aRgba[0], 0.0f);
    EXPECT_EQ(aRgba[2], 1.0f);
    EXPECT_NEAR(aRgba[3], 128.0f / 255.0f, 1e-7f);

    struct SCase
    {
        SVec4 rgb, hsv;
    };
    const SCase aCase[] = {
        {{0, 0, 1, 0}, {240, 1, 1, 1}},
        {{0, 1, 0, 0}, {120, 1, 1, 1}},
        {{1, 0, 0, 0}, {0, 1, 1, 1}},
        {{1, 0, 1, 0}, {300, 1, 1, 1}},
        {{0.5f, 0.5f, 0.5f, 0}, {0, 0, 0.5f, 0.5f}},
        {{1, 0.5f, 0, 0}, {30, 1, 1, 1}},
    };
    for (const SCase &c : aCase) {
        SVec4 hsv, rgb;
        HsvFromRgb(hsv, c.rgb);
        EXPECT_TRUE(VecNear(hsv, c.hsv, 1e-4f));
        HsvToRgb(rgb, c.hsv);
        EXPECT_TRUE(VecNear(rgb, WithW(c.rgb, c.rgb.z), 1e-5f));
    }
    SVec4 out;
    HsvToRgb(out, {120, 1, 1, 0});
    EXPECT_TRUE(VecNear(out, {0, 1, 0, 0}, 0.0f));
    HsvFromRgb(out, {-1, 0, 0, 0}); // negative components count as 0
    EXPECT_TRUE(VecNear(out, {0, 0, 0, 0}, 0.0f));
    // A negative hue is the same angle as its positive twin.
    SVec4 twin;
    HsvToRgb(out, {-120, 1, 1, 0});
    HsvToRgb(twin, {240, 1, 1, 0});
    EXPECT_TRUE(VecNear(out, twin, 1e-6f));
    HsvToRgb(out, {360, 0.5f, 2, 0});
    EXPECT_TRUE(VecNear(out, {2, 1, 1, 1}, 1e-6f));
}

TEST(RadicalInverseTriple, ReadsTheDigitsInReverseAfterThePoint)
{
    EXPECT_TRUE(VecNear(RadicalInverseTriple(0), {0, 0, 0, 0}, 0.0f));
    EXPECT_TRUE(VecNear(RadicalInverseTriple(-3), {0, 0, 0, 0}, 0.0f));
    EXPECT_TRUE(VecNear(RadicalInverseTriple(1), {1.0f / 7, 1.0f / 11, 1.0f / 13, 0}, 1e-7f));
    // 8 is "11" in base 7: 1/7 + 1/49.
    EXPECT_TRUE(VecNear(RadicalInverseTriple(8), {1.0f / 7 + 1.0f / 49, 8.0f / 11, 8.0f / 13, 0}, 1e-6f));
    for (int n = 1; n < 500; ++n) {
        const SVec4 v = RadicalInverseTriple(n);
        EXPECT_TRUE(v.x > 0 && v.x < 1 && v.y > 0 && v.y < 1 && v.z > 0 && v.z < 1) << n;
    }
}
