#include "ne/core/ary.h"
#include "ne/math/catenary.h"
#include "ne/math/curve.h"
#include "tests/ne/math/vec_expect.h"

#include <cmath>
#include <vector>

using mathtest::VecNear;

namespace {

bool FFinite(const SVec4 &v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

// Lengths of the chords between consecutive keys.
std::vector<float> Chords(const CAry<SCurveKey> &ary)
{
    std::vector<float> a;
    for (int i = 1; i < ary.C(); ++i)
        a.push_back(Length(ary[i].pos - ary[i - 1].pos));
    return a;
}

void ExpectEvenlyTimedFromAToB(const CAry<SCurveKey> &ary, const SVec4 &a, const SVec4 &b, const char *psz)
{
    ASSERT_GE(ary.C(), 2) << psz;
    EXPECT_TRUE(VecNear(ary[0].pos, a, 0.0f)) << psz;
    EXPECT_TRUE(VecNear(ary[ary.C() - 1].pos, b, 0.0f)) << psz;
    const int n = ary.C() - 1;
    for (int i = 0; i <= n; ++i) {
        EXPECT_FLOAT_EQ(ary[i].time, float(i) / float(n)) << psz;
        EXPECT_TRUE(FFinite(ary[i].pos)) << psz << " key " << i;
        EXPECT_TRUE(VecNear(ary[i].tanIn, g_vecZero, 0.0f)) << psz;
        EXPECT_TRUE(VecNear(ary[i].tanOut, g_vecZero, 0.0f)) << psz;
    }
}

const SVec4 s_shapeC5 = {5, 1, 1, 0};

} // namespace

TEST(Catenary, LevelAnchorsExample)
{
    const SVec4 a = {0, 0, 0, 1}, b = {1000, 0, 0, 1};
    CAry<SCurveKey> ary;
    const SCurveKey *pLast = CurveShapeAsinh(a, b, s_shapeC5, 100.0f, ary);
    ASSERT_EQ(ary.C(), 13);
    EXPECT_EQ(pLast, &ary[12]);
    ExpectEvenlyTimedFromAToB(ary, a, b, "level");
    // Lowest point midway, c (cosh 1 - 1) metres down.
    EXPECT_TRUE(VecNear(ary[6].pos, {500, 0, -271.5f, 1}, 0.1f));
    // Every sample lies on the catenary and the arc is cut evenly: each
    // chord is a little shorter than L / n = 2c sinh(1) / 12 metres.
    const float arc = 100.0f * 10.0f * std::sinh(1.0f) / 12.0f;
    for (int i = 0; i < ary.C(); ++i) {
        const float xm = ary[i].pos.x * 0.01f;
        EXPECT_NEAR(ary[i].pos.z, 100.0f * 5.0f * (std::cosh((xm - 5.0f) / 5.0f) - std::cosh(1.0f)), 0.05f)
            << i;
    }
    for (float chord : Chords(ary)) {
        EXPECT_LE(chord, arc + 1e-3f);
        EXPECT_GT(chord, arc * 0.995f);
    }
}

TEST(Catenary, PointAtHorizontalDistance)
{
    const SVec4 q = {100, 200, 50, 1}, p = {100, 1200, 50, 1};
    struct SCase
    {
        float x;
        SVec4 expected;
        float tol;
    };
    const SCase aCase[] = {
        {0, q, 0.0f},
        {500, {100, 700, 50 - 271.5f, 1}, 0.1f},
        {1000, p, 0.01f},
    };
    for (const SCase &c : aCase) {
        SVec4 out;
        CurveShapeAsinhPoint(out, q, p, s_shapeC5, c.x);
        EXPECT_TRUE(VecNear(out, c.expected, c.tol)) << c.x;
    }
}

TEST(Catenary, SteeplyRisingCableIsCutEvenlyToItsEnd)
{
    // The lowest point lies before the first anchor here.
    const SVec4 a = {0, 0, 0, 1}, b = {600, 800, 5000, 1};
    const SVec4 shape = {3, 1, 1, 0};
    CAry<SCurveKey> ary;
    CurveShapeAsinh(a, b, shape, 150.0f, ary);
    ExpectEvenlyTimedFromAToB(ary, a, b, "rising");
    const std::vector<float> chords = Chords(ary);
    ASSERT_GT(chords.size(), 20u);
    for (size_t i = 1; i < chords.size(); ++i)
        EXPECT_NEAR(chords[i], chords[0], chords[0] * 0.01f) << i;
    // The samples and the point function describe one curve.
    for (int i = 1; i + 1 < ary.C(); ++i) {
        SVec4 on;
        CurveShapeAsinhPoint(on, a, b, shape, LengthXY(ary[i].pos - a));
        EXPECT_TRUE(VecNear(on, ary[i].pos, 0.05f)) << i;
    }
}

TEST(Catenary, DegenerateAnchorsAndShapesHangStraight)
{
    struct SCase
    {
        const char *psz;
        SVec4 a, b, shape;
    };
    const SCase aCase[] = {
        {"vertical, lower end below", {5, 5, 0, 1}, {5, 5, -1000, 1}, s_shapeC5},
        {"vertical, lower end above", {5, 5, 0, 1}, {5, 5, 1000, 1}, s_shapeC5},
        {"zero slack", {0, 0, 0, 1}, {600, 800, 0, 1}, {5, 0, 1, 0}},
        {"slack shorter than the span", {0, 0, 0, 1}, {600, 800, 100, 1}, {-5, 1, 1, 0}},
        {"no tension", {0, 0, 0, 1}, {600, 800, 100, 1}, {0, 1, 1, 0}},
        {"undefined shape", {0, 0, 0, 1}, {600, 800, 100, 1}, {NAN, 1, 1, 0}},
    };
    for (const SCase &c : aCase) {
        CAry<SCurveKey> ary;
        CurveShapeAsinh(c.a, c.b, c.shape, 100.0f, ary);
        ExpectEvenlyTimedFromAToB(ary, c.a, c.b, c.psz);
        const double dx = c.b.x - c.a.x, dy = c.b.y - c.a.y, dz = c.b.z - c.a.z;
        EXPECT_EQ(ary.C(), int(std::ceil(std::sqrt(dx * dx + dy * dy + dz * dz) / 100.0)) + 1) << c.psz;
        for (int i = 0; i < ary.C(); ++i)
            EXPECT_TRUE(VecNear(ary[i].pos, VecLerp(c.a, c.b, ary[i].time), 1e-3f)) << c.psz << " key " << i;
        SVec4 out;
        CurveShapeAsinhPoint(out, c.a, c.b, c.shape, 0.0f);
        EXPECT_TRUE(VecNear(out, c.a, 0.0f)) << c.psz;
        CurveShapeAsinhPoint(out, c.a, c.b, c.shape, 500.0f);
        EXPECT_TRUE(FFinite(out)) << c.psz;
        if (LengthXY(c.b - c.a) > 0.0f) {
            EXPECT_TRUE(VecNear(out, VecLerp(c.a, c.b, 0.5f), 1e-3f)) << c.psz;
        } else {
            EXPECT_TRUE(VecNear(out, c.a, 0.0f)) << c.psz;
        }
    }
}

TEST(Catenary, NearlyVerticalCableKeepsItsShape)
{
    const SVec4 a = {0, 0, 0, 1}, b = {1, 0, -1000, 1};
    CAry<SCurveKey> ary;
    CurveShapeAsinh(a, b, s_shapeC5, 50.0f, ary);
    ExpectEvenlyTimedFromAToB(ary, a, b, "nearly vertical");
    const std::vector<float> chords = Chords(ary);
    for (float chord : chords)
        EXPECT_NEAR(chord, chords[0], 0.01f);
    for (int i = 0; i < ary.C(); ++i) {
        EXPECT_GE(ary[i].pos.x, -1e-3f);
        EXPECT_LE(ary[i].pos.x, 1.0f + 1e-3f);
    }
}

TEST(Catenary, ZeroSpacingMakesOnlyTheAnchors)
{
    const SVec4 a = {0, 0, 0, 1}, b = {1000, 0, 0, 1};
    CAry<SCurveKey> ary;
    const SCurveKey *pLast = CurveShapeAsinh(a, b, s_shapeC5, 0.0f, ary);
    ASSERT_EQ(ary.C(), 2);
    EXPECT_EQ(pLast, &ary[1]);
    ExpectEvenlyTimedFromAToB(ary, a, b, "zero spacing");
    // Samples are appended after what the array holds.
    CurveShapeAsinh(a, b, s_shapeC5, 500.0f, ary);
    EXPECT_EQ(ary.C(), 2 + 4);
    EXPECT_EQ(ary[2].time, 0.0f);
}
