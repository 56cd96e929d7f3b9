#include "ne/math/angle.h"
#include "ne/math/closest.h"
#include "ne/math/heading.h"
#include "ne/math/scalar.h"
#include "ne/math/xform.h"
#include "tests/ne/math/vec_expect.h"

#include <cmath>
#include <gtest/gtest.h>

using mathtest::VecNear;
using mathtest::XformNear;

namespace {

SXform RotZ(float c)
{
    return {
        {{std::cos(c), std::sin(c), 0, 0}, {-std::sin(c), std::cos(c), 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

SXform RotY(float b)
{
    return {
        {{std::cos(b), 0, -std::sin(b), 0}, {0, 1, 0, 0}, {std::sin(b), 0, std::cos(b), 0}, {0, 0, 0, 1}}};
}

SXform RotX(float a)
{
    return {
        {{1, 0, 0, 0}, {0, std::cos(a), std::sin(a), 0}, {0, -std::sin(a), std::cos(a), 0}, {0, 0, 0, 1}}};
}

// Orthonormal rows with w = 0, row 0 x row 1 = row 2, row 3 = (0, 0, 0, 1).
testing::AssertionResult RightHandedRotation(const SXform &m, float tol = 1e-4f)
{
    for (int i = 0; i < 3; ++i) {
        if (m.row[i].w != 0.0f)
            return testing::AssertionFailure() << "row " << i << " has w " << m.row[i].w;
        for (int j = 0; j < 3; ++j) {
            const float want = i == j ? 1.0f : 0.0f;
            if (!(std::fabs(Dot3(m.row[i], m.row[j]) - want) < tol))
                return testing::AssertionFailure() << "rows " << i << ", " << j << " not orthonormal";
        }
    }
    testing::AssertionResult r = VecNear(Cross(m.row[0], m.row[1]), m.row[2], tol);
    if (!r)
        return r << " (row0 x row1 vs row2)";
    return VecNear(m.row[3], g_vecOrigin, 0.0f);
}

SVec4 RandomUnit(mathtest::SRandom &rnd)
{
    SVec4 v;
    do {
        v = rnd.Vec(-1, 1, 0);
    } while (LengthSq(v) < 0.01f || LengthSq(v) > 1.0f);
    return v * (1.0f / std::sqrt(LengthSq(v)));
}

} // namespace

TEST(XformBuild, LookAtFamilyExamples)
{
    SXform m;
    SXform::FromLookAt(m, {1, 0, 0, 0}, {0, 0, 1, 0});
    EXPECT_TRUE(XformNear(m, g_xformIdentity, 1e-6f));

    SXform::FromLookAt(m, {0, 1, 0, 0}, {0, 0, 1, 0});
    EXPECT_TRUE(XformNear(m, RotZ(g_flPi / 2), 1e-6f));

    // A zero forward builds the frame of forward (1, 0, 0).
    SXform::FromLookAt(m, g_vecZero, {0, 0, 1, 0});
    EXPECT_TRUE(XformNear(m, g_xformIdentity, 1e-6f));

    // Up parallel to forward: the perpendicular axis takes over.
    SXform::FromLookAt(m, {0, 0, 5, 0}, {0, 0, 1, 0});
    EXPECT_TRUE(RightHandedRotation(m));
    SVec4 perp;
    PerpendicularVector(perp, {0, 0, 1, 0});
    EXPECT_TRUE(VecNear(m.row[1], perp, 1e-6f));

    SXform::FromLookAtYUp(m, {1, 0, 0, 0}, {0, 0, 1, 0});
    const SXform yUp = {{{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {0, 0, 0, 1}}};
    EXPECT_TRUE(XformNear(m, yUp, 1e-6f));

    // Forward with a vertical part: the y-up variant keeps only the heading.
    SXform ref;
    SXform::FromForwardYUp(m, {3, 3, 7, 1});
    SXform::FromLookAt(ref, {1, 1, 0, 0}, {0, 0, 1, 0});
    EXPECT_TRUE(XformNear(m, ref, 1e-6f));
    SXform::FromForwardZUp(m, {3, 3, 7, 1});
    SXform::FromLookAt(ref, {3, 3, 7, 1}, {0, 0, 1, 0});
    EXPECT_TRUE(XformNear(m, ref, 0.0f));

    // Row 2 follows the direction; a zero direction falls back to up.
    SXform::FromForwardUpSafe(m, {0, 0, 2, 0});
    EXPECT_TRUE(VecNear(m.row[0], {0, 1, 0, 0}, 1e-6f));
    EXPECT_TRUE(VecNear(m.row[1], {-1, 0, 0, 0}, 1e-6f));
    SXform::FromForwardUpSafe(m, g_vecZero);
    EXPECT_TRUE(VecNear(m.row[2], g_vecZAxis, 0.0f));
}

TEST(XformBuild, EveryConstructorGivesRightHandedRotations)
{
    mathtest::SRandom rnd(102);
    for (int i = 0; i < 200; ++i) {
        const SVec4 a = rnd.Vec(-5, 5, rnd.Float(-3, 3));
        const SVec4 b = rnd.Vec(-5, 5, rnd.Float(-3, 3));
        SXform m;
        SXform::FromLookAt(m, a, b);
        EXPECT_TRUE(RightHandedRotation(m)) << "FromLookAt " << i;
        EXPECT_TRUE(VecNear(m.row[0], WithW(a * (1.0f / Length(a)), 0), 1e-5f));
        SXform::FromLookAtYUp(m, a, b);
        EXPECT_TRUE(RightHandedRotation(m)) << "FromLookAtYUp " << i;
        SXform::FromForwardZUp(m, a);
        EXPECT_TRUE(RightHandedRotation(m)) << "FromForwardZUp " << i;
        SXform::FromForwardYUp(m, a);
        EXPECT_TRUE(RightHandedRotation(m)) << "FromForwardYUp " << i;
        EXPECT_NEAR(m.row[0].z, 0.0f, 1e-6f);
        SXform::FromForwardUpSafe(m, a);
        EXPECT_TRUE(RightHandedRotation(m)) << "FromForwardUpSafe " << i;
        SXform::FromEuler(m, a);
        EXPECT_TRUE(RightHandedRotation(m)) << "FromEuler " << i;
        SXform::FromYawPitch(m, a.x, a.y);
        EXPECT_TRUE(RightHandedRotation(m)) << "FromYawPitch " << i;
        SXform::FromAxisAngle(m, RandomUnit(rnd), a.z);
        EXPECT_TRUE(RightHandedRotation(m)) << "FromAxisAngle " << i;
        SXform::FromRotationVector(m, b);
        EXPECT_TRUE(RightHandedRotation(m)) << "FromRotationVector " << i;
        SXform::FromTwoVectors(m, a, b);
        EXPECT_TRUE(RightHandedRotation(m)) << "FromTwoVectors " << i;
    }
}

TEST(XformBuild, EulerAnglesRoundTripInsideGimbalLimit)
{
    mathtest::SRandom rnd(9);
    for (int i = 0; i < 200; ++i) {
        const SVec4 e = {rnd.Float(-3, 3), rnd.Float(-1.5f, 1.5f), rnd.Float(-3, 3), 0};
        SXform m, ref, xy;
        SXform::FromEuler(m, e);
        SXform::Multiply(xy, RotX(e.x), RotY(e.y));
        SXform::Multiply(ref, xy, RotZ(e.z));
        EXPECT_TRUE(XformNear(m, ref, 2e-6f)) << i;

        SVec4 back;
        SXform::EulerFromXform(back, m);
        EXPECT_TRUE(VecNear(back, {e.x, e.y, e.z, e.z}, 5e-4f)) << i;
    }

    // At the gimbal limit the roll is folded into the yaw.
    SVec4 back;
    SXform::EulerFromXform(back, RotY(g_flPi / 2));
    EXPECT_EQ(back.x, 0.0f);
    EXPECT_GE(back.y, 1.5706964f);
    EXPECT_EQ(back.z, back.w);
    SXform m, xy;
    SXform::Multiply(xy, RotX(0.3f), RotY(g_flPi / 2));
    SXform::Multiply(m, xy, RotZ(0.2f));
    SXform::EulerFromXform(back, m);
    EXPECT_EQ(back.x, 0.0f);
    SXform rebuilt;
    SXform::FromEuler(rebuilt, back);
    EXPECT_TRUE(XformNear(rebuilt, m, 1e-3f));
}

TEST(XformBuild, YawPitchConstructionAndQueries)
{
    SXform m;
    SXform::FromYawPitch(m, 0.3f, 0.4f);
    EXPECT_TRUE(VecNear(m.row[0], {0.87992f, 0.27219f, 0.38942f, 0}, 1e-5f));

    float yaw = 0, pitch = 0;
    EXPECT_EQ(SXform::YawPitchOfX(m.row[0], yaw, pitch), pitch);
    EXPECT_NEAR(yaw, 0.3f, 1e-6f);
    EXPECT_NEAR(pitch, 0.4f, 1e-6f);
    EXPECT_NEAR(YawFromVec({-1, -1, 5, 0}), -0.75f * g_flPi, 1e-6f);
}

TEST(XformBuild, RotationVectorAndAxisAngle)
{
    SXform m;
    SXform::FromRotationVector(m, {0, 0, g_flPi / 2, 0});
    EXPECT_TRUE(XformNear(m, RotZ(g_flPi / 2), 1e-6f));
    SXform::FromRotationVector(m, {9e-5f, 0, 0, 0});
    EXPECT_TRUE(XformNear(m, g_xformIdentity, 0.0f));

    // The axis is not normalised: callers pass a unit axis.
    SXform::FromAxisAngle(m, {0, 0, 1, 0}, 0.5f);
    EXPECT_TRUE(XformNear(m, RotZ(0.5f), 1e-6f));
    SXform::FromAxisAngle(m, {1, 0, 0, 0}, -0.25f);
    EXPECT_TRUE(XformNear(m, RotX(-0.25f), 1e-6f));
}

TEST(XformBuild, TwoVectorsTurnsTheFirstOntoTheSecond)
{
    SXform m;
    SXform::FromTwoVectors(m, {1, 0, 0, 0}, {3, 0, 0, 0});
    EXPECT_TRUE(XformNear(m, g_xformIdentity, 1e-6f));
    SXform::FromTwoVectors(m, g_vecZero, {0, 1, 0, 0});
    EXPECT_TRUE(XformNear(m, g_xformIdentity, 0.0f));

    // Opposite: a half turn about the perpendicular of the first.
    SXform::FromTwoVectors(m, {1, 0, 0, 0}, {-2, 0, 0, 0});
    SVec4 axis;
    PerpendicularVector(axis, {1, 0, 0, 0});
    SXform half;
    SXform::FromAxisAngle(half, axis, g_flPi);
    // The cosine comes from a refined reciprocal: 1 ulp short of -1 leaves a
    // sine of about 3.5e-4.
    EXPECT_TRUE(XformNear(m, half, 5e-4f));

    // The length threshold: just above 1e-4 takes part, just below does not.
    SXform::FromTwoVectors(m, {1.01e-4f, 0, 0, 0}, {0, 1, 0, 0});
    EXPECT_TRUE(XformNear(m, RotZ(g_flPi / 2), 1e-5f));
    SXform::FromTwoVectors(m, {0.99e-4f, 0, 0, 0}, {0, 1, 0, 0});
    EXPECT_TRUE(XformNear(m, g_xformIdentity, 0.0f));

    mathtest::SRandom rnd(11);
    for (int i = 0; i < 200; ++i) {
        const SVec4 a = rnd.Vec(-4, 4, 0);
        const SVec4 b = rnd.Vec(-4, 4, 0);
        SXform::FromTwoVectors(m, a, b);
        const SVec4 turned = SXform::TransformDir(a, m);
        EXPECT_TRUE(VecNear(turned * (1.0f / Length(turned)), b * (1.0f / Length(b)), 2e-4f)) << i;
    }
}

TEST(XformBuild, SplitTiltStandsTheTransformUpright)
{
    SXform tilted;
    SXform::FromEuler(tilted, {0.4f, -0.3f, 1.2f, 0});
    tilted.row[3] = {5, 6, 7, 0};
    SXform tilt, upright;
    SXform::SplitTilt(tilted, &tilt, &upright);
    EXPECT_TRUE(VecNear(SXform::TransformDir(tilted.row[2], tilt), g_vecZAxis, 1e-5f));
    EXPECT_TRUE(RightHandedRotation({{upright.row[0], upright.row[1], upright.row[2], g_vecOrigin}}));
    EXPECT_TRUE(VecNear(upright.row[2], g_vecZAxis, 1e-5f));
    EXPECT_TRUE(VecNear(upright.row[3], {5, 6, 7, 1}, 0.0f));

    // Either output may be left out, and may be the input itself.
    SXform::SplitTilt(tilted, nullptr, &tilted);
    EXPECT_TRUE(XformNear(tilted, upright, 0.0f));
}

TEST(XformBuild, OrthonormalizeKeepsTranslationAndSurvivesDegenerateRows)
{
    SXform m;
    SXform::FromEuler(m, {0.2f, 0.1f, -0.7f, 0});
    SXform noisy = m;
    noisy.row[0] = noisy.row[0] * 1.01f + SVec4{0.005f, 0, 0, 0.2f};
    noisy.row[1] = noisy.row[1] + SVec4{0, 0.004f, -0.003f, 0};
    noisy.row[3] = {1, 2, 3, 0};
    SXform out;
    SXform::Orthonormalize(out, noisy);
    EXPECT_TRUE(RightHandedRotation({{out.row[0], out.row[1], out.row[2], g_vecOrigin}}));
    EXPECT_TRUE(XformNear({{out.row[0], out.row[1], out.row[2], g_vecOrigin}}, m, 1e-2f));
    EXPECT_TRUE(VecNear(out.row[3], {1, 2, 3, 1}, 0.0f));

    // A zero row 0 or a row 1 along row 0 still gives a finite frame.
    const SXform aDegenerate[] = {
        {{{0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
        {{{2, 0, 0, 0}, {4, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
        {{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}}},
    };
    for (const SXform &d : aDegenerate) {
        SXform::Orthonormalize(out, d);
        EXPECT_TRUE(RightHandedRotation(out));
    }
}

TEST(XformBuild, ProductsWithTransposeAndInverse)
{
    SXform a, b;
    SXform::FromEuler(a, {0.3f, -0.2f, 0.9f, 0});
    SXform::FromEuler(b, {-1.1f, 0.5f, 0.1f, 0});
    b.row[3] = {4, 5, 6, 1};

    // A's translation takes no part.
    SXform shifted = g_xformIdentity;
    shifted.row[3] = {5, 0, 0, 1};
    SXform out;
    SXform::MultiplyTransposed(out, shifted, b);
    EXPECT_TRUE(XformNear(out, b, 0.0f));

    // For a rotation A: A x (A^T B) = B.
    SXform::MultiplyTransposed(out, a, b);
    SXform back;
    SXform::Multiply(back, a, {{out.row[0], out.row[1], out.row[2], g_vecOrigin}});
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(VecNear(back.row[i], b.row[i], 1e-5f)) << i;

    // B x (B^-1 A) = A, as full four-by-four products.
    a.row[3] = {-1, 2, 0.5f, 1};
    SXform rel;
    SXform::RelativeTo(rel, b, a);
    SXform::Multiply(back, b, rel);
    EXPECT_TRUE(XformNear(back, a, 1e-5f));
}

TEST(XformBuild, LerpIsPerRowWithItsOwnWeights)
{
    const SXform a = {{{1, 0, 0, 5}, {0, 1, 0, 5}, {0, 0, 1, 5}, {0, 0, 0, 5}}};
    const SXform b = {{{3, 0, 0, 5}, {0, 5, 0, 5}, {0, 0, -1, 5}, {10, 20, 30, 5}}};
    SXform out;
    SXform::Lerp(out, a, b, {0.5f, 0.25f, 1.0f, 0.5f});
    const SXform want = {{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, -1, 0}, {5, 5, 30, 1}}};
    EXPECT_TRUE(XformNear(out, want, 1e-6f));
}

TEST(XformBuild, ComparisonsUseStrictTolerances)
{
    SXform a = g_xformIdentity;
    SXform b = a;
    b.row[1].y += 0.5f;
    b.row[3].x += 0.25f;
    EXPECT_FALSE(SXform::FNearlyEqual(a, b, 0.5f, 1.0f));
    EXPECT_TRUE(SXform::FNearlyEqual(a, b, 0.5625f, 0.5f));
    EXPECT_FALSE(SXform::FNearlyEqual(a, b, 0.5625f, 0.25f));
    b.row[2].w = NAN;
    EXPECT_FALSE(SXform::FNearlyEqual(a, b, 10.0f, 10.0f));

    SXform r;
    SXform::FromEuler(r, {0.1f, 0.2f, 0.3f, 0});
    EXPECT_TRUE(SXform::FIsOrthonormal(r, 1e-5f));
    // The translation row takes part, and a mirror passes.
    r.row[3] = {1, 0, 0, 1};
    EXPECT_FALSE(SXform::FIsOrthonormal(r, 1e-5f));
    const SXform mirror = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}}};
    EXPECT_TRUE(SXform::FIsOrthonormal(mirror, 1e-6f));
    const SXform scaled = {{{1.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    EXPECT_FALSE(SXform::FIsOrthonormal(scaled, 1.25f));
    EXPECT_TRUE(SXform::FIsOrthonormal(scaled, 1.26f));
}

TEST(XformBuild, GaussJordanInverse)
{
    const SXform m = {{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {1, 2, 3, 1}}};
    SXform inv;
    ASSERT_TRUE(SXform::FInvertGaussJordan(m, inv));
    const SXform want = {
        {{0.5f, 0, 0, 0}, {0, 1.0f / 3, 0, 0}, {0, 0, 0.25f, 0}, {-0.5f, -2.0f / 3, -0.75f, 1}}};
    EXPECT_TRUE(XformNear(inv, want, 1e-6f));

    SXform rot;
    SXform::FromEuler(rot, {0.4f, 0.5f, 0.6f, 0});
    rot.row[0].w = 0.3f; // a fourth column that is not (0, 0, 0, 1)
    rot.row[3] = {7, -3, 2, 1};
    ASSERT_TRUE(SXform::FInvertGaussJordan(rot, inv));
    SXform prod;
    SXform::Multiply(prod, rot, inv);
    EXPECT_TRUE(XformNear(prod, g_xformIdentity, 1e-5f));

    const SXform singular = {{{1, 2, 3, 0}, {2, 4, 6, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    EXPECT_FALSE(SXform::FInvertGaussJordan(singular, inv));
}

// A triangle's edges and normal as a frame: the coordinates rebuild the point,
// and the first two agree with the triangle's barycentric weights of the point
// projected on its plane. The axes' fourth lanes play no part.
TEST(XformBuild, PointsInsideGivesFrameCoordinates)
{
    const SVec4 a = {1, -2, 0.5f, 0}, b = {4, -1, 1.5f, 0}, c = {0.5f, 3, -1, 0};
    const SVec4 e1 = b - a, e2 = c - a;
    const SVec4 n = Cross(e1, e2);
    SXform frame = {{WithW(e1, 9.0f), WithW(e2, -3.0f), WithW(n, 2.0f), WithW(a, 5.0f)}};
    const SVec4 acoords[] = {{0.25f, 0.25f, 0, 0}, {0.5f, 0.1f, 0.3f, 0}, {-0.4f, 1.2f, -0.05f, 0},
                             {0, 0, 0, 0},         {1, 0, 0, 0},          {2, -3, 0.7f, 0}};
    for (const SVec4 &want : acoords) {
        const SVec4 p = a + e1 * want.x + e2 * want.y + n * want.z;
        SVec4 coords;
        ASSERT_TRUE(SXform::FPointsInside(frame, p, coords));
        EXPECT_TRUE(VecNear(coords, want, 1e-4f));
        SVec4 weights;
        BarycentricWeights(weights, a, b, c, p);
        EXPECT_TRUE(VecNear(weights, {1 - coords.x - coords.y, coords.x, coords.y, 0}, 1e-4f, 3));
    }

    frame.row[1] = e1 * 2.0f; // the axes span a plane only
    SVec4 coords = {7, 7, 7, 7};
    EXPECT_FALSE(SXform::FPointsInside(frame, a, coords));
    EXPECT_TRUE(VecNear(coords, {0, 0, 0, 0}, 0.0f));
}

TEST(XformBuild, RotationAngleAndScaleQueries)
{
    mathtest::SRandom rnd(5);
    for (int i = 0; i < 20; ++i) {
        SXform m;
        SXform::FromAxisAngle(m, RandomUnit(rnd), 1.0f);
        EXPECT_TRUE(VecNear(SXform::CosRotationAngle(m), VecSplat(0.5403023f), 1e-6f)) << i;
    }
    // A scaled matrix would give a cosine above 1: it is clamped.
    const SXform big = {{{3, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 3, 0}, {0, 0, 0, 1}}};
    EXPECT_TRUE(VecNear(SXform::CosRotationAngle(big), VecSplat(1.0f), 0.0f));

    const SXform scaled = {{{0, 2, 0, 0}, {-3, 0, 0, 0}, {0, 0, 0.5f, 0}, {10, 20, 30, 1}}};
    EXPECT_TRUE(VecNear(SXform::UniformScale(scaled), VecSplat(3.0f), 1e-6f));
}
