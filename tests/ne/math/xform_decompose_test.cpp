#include "ne/math/quat.h"
#include "ne/math/scalar.h"
#include "ne/math/xform.h"
#include "tests/ne/math/vec_expect.h"

#include <cmath>
#include <gtest/gtest.h>

using mathtest::VecNear;
using mathtest::XformNear;

namespace {

SXform RotZ(float c, const SVec4 &t = g_vecOrigin)
{
    return {{{std::cos(c), std::sin(c), 0, 0}, {-std::sin(c), std::cos(c), 0, 0}, {0, 0, 1, 0}, t}};
}

// Rows of r scaled by s, translation t.
SXform Compose(const SXform &r, const SVec4 &s, const SVec4 &t)
{
    return {{r.row[0] * s.x, r.row[1] * s.y, r.row[2] * s.z, t}};
}

SXform RandomRotation(mathtest::SRandom &rnd)
{
    SXform r;
    SXform::FromEuler(r, {rnd.Float(-3, 3), rnd.Float(-1.5f, 1.5f), rnd.Float(-3, 3), 0});
    return r;
}

testing::AssertionResult RightHandedRotation(const SXform &m, float tol)
{
    if (!SXform::FIsOrthonormal(m, tol))
        return testing::AssertionFailure() << "not orthonormal";
    return VecNear(Cross(m.row[0], m.row[1]), m.row[2], tol);
}

} // namespace

TEST(XformDecompose, SplitsTranslationRotationAndScale)
{
    const SXform m = Compose(RotZ(0.5f), {2, 2, 2, 0}, {1, 2, 3, 1});
    SVec4 t, s;
    SXform r;
    SXform::Decompose(m, &t, &r, &s);
    EXPECT_TRUE(VecNear(t, {1, 2, 3, 1}, 0.0f));
    EXPECT_TRUE(XformNear(r, RotZ(0.5f), 1e-6f));
    EXPECT_TRUE(VecNear(s, {2, 2, 2, 2}, 1e-6f));

    // Every output is optional.
    SXform::Decompose(m, nullptr, nullptr, &s);
    EXPECT_TRUE(VecNear(s, {2, 2, 2, 2}, 1e-6f));
    SXform::Decompose(m, &t, nullptr, nullptr);
}

TEST(XformDecompose, MirrorShearAndZeroAxes)
{
    // A mirrored axis stays in the rotation and the scale stays positive.
    const SXform mirror = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}}};
    SVec4 s;
    SXform r;
    SXform::Decompose(mirror, nullptr, &r, &s);
    EXPECT_TRUE(XformNear(r, mirror, 1e-6f));
    EXPECT_TRUE(VecNear(s, {1, 1, 1, 1}, 1e-6f));

    // Row 1 tilted towards row 0: rebuilt from rows 0 and 1.
    const SXform shear = {{{2, 0, 0, 0}, {0.5f, 1, 0, 0}, {0, 0, 3, 0}, {0, 0, 0, 1}}};
    SXform::Decompose(shear, nullptr, &r, nullptr);
    EXPECT_TRUE(RightHandedRotation(r, 1e-5f));
    EXPECT_TRUE(XformNear(r, g_xformIdentity, 1e-6f));

    // A zero axis row gives a finite right-handed rotation, scale 0 there.
    const SXform aFlat[] = {
        {{{0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
        {{{1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
        {{{0, 2, 0, 0}, {-2, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}}},
    };
    for (const SXform &flat : aFlat) {
        SXform::Decompose(flat, nullptr, &r, &s);
        EXPECT_TRUE(RightHandedRotation(r, 1e-5f));
    }
    EXPECT_TRUE(XformNear(r, RotZ(g_flPi / 2), 1e-6f));
    EXPECT_EQ(s.z, 0.0f);
}

TEST(XformDecompose, DecomposeThenComposeGivesBackTheTransform)
{
    mathtest::SRandom rnd(103);
    for (int i = 0; i < 300; ++i) {
        const SXform r0 = RandomRotation(rnd);
        const SVec4 s0 = {rnd.Float(0.1f, 5), rnd.Float(0.1f, 5), rnd.Float(0.1f, 5), 0};
        const SVec4 t0 = rnd.Vec(-100, 100, 1);
        const SXform m = Compose(r0, s0, t0);
        SVec4 t, s;
        SXform r;
        SXform::Decompose(m, &t, &r, &s);
        const SXform back = Compose(r, s, t);
        EXPECT_TRUE(XformNear(back, m, 2e-5f * 5)) << i;
        EXPECT_TRUE(XformNear(r, r0, 2e-5f)) << i;

        // Rotation vector round trip.
        SVec4 v;
        SXform::ToRotationVector(v, r0);
        SXform rv;
        SXform::FromRotationVector(rv, v);
        EXPECT_TRUE(XformNear(rv, r0, 5e-5f)) << i;
    }
}

TEST(XformDecompose, RelativeDecompositionSnapsUnitScale)
{
    const SXform a = RotZ(0.5f, {1, 0, 0, 1});
    const SXform b = {{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 5, 1}}};
    SVec4 t, s;
    SQuat q;
    SXform::DecomposeRelative(a, b, &t, &q, &s);
    EXPECT_TRUE(VecNear(t, {2, 0, 5, 1}, 1e-6f));
    EXPECT_TRUE(VecNear(q, {0, 0, std::sin(0.25f), std::cos(0.25f)}, 1e-6f));
    EXPECT_TRUE(VecNear(s, {2, 2, 2, 2}, 1e-6f));

    const float k = 1.00005f;
    const SXform almostUnit = {{{k, 0, 0, 0}, {0, k, 0, 0}, {0, 0, k, 0}, {0, 0, 5, 1}}};
    SXform::DecomposeRelative(a, almostUnit, nullptr, nullptr, &s);
    EXPECT_TRUE(VecNear(s, {1, 1, 1, 1}, 0.0f));
    const float k2 = 1.0002f;
    const SXform notUnit = {{{k2, 0, 0, 0}, {0, k2, 0, 0}, {0, 0, k2, 0}, {0, 0, 5, 1}}};
    SXform::DecomposeRelative(a, notUnit, nullptr, nullptr, &s);
    EXPECT_NEAR(s.x, k2, 1e-6f);
}

TEST(XformDecompose, AxisAngleCarriesTheSenseOfRotation)
{
    float angle = 0;
    SVec4 axis;
    EXPECT_EQ(SXform::ToAxisAngle(RotZ(-0.7f), angle, axis), angle);
    EXPECT_NEAR(angle, 0.7f, 1e-6f);
    EXPECT_TRUE(VecNear(axis, {0, 0, -1, 0}, 1e-6f, 3));

    SVec4 v;
    SXform::ToRotationVector(v, RotZ(0.7f));
    EXPECT_TRUE(VecNear(v, {0, 0, 0.7f, 0}, 1e-6f, 3));
}

TEST(XformDecompose, BlendExamples)
{
    const SXform a = g_xformIdentity;
    const SXform b = RotZ(g_flPi / 2, {10, 0, 0, 1});
    const SVec4 half = VecSplat(0.5f);
    SXform out;
    SXform::Blend(out, a, b, half);
    EXPECT_TRUE(XformNear(out, RotZ(g_flPi / 4, {5, 0, 0, 1}), 1e-6f));

    // The pivot keeps its direction, so there is no swing; the twist gives the turn.
    SXform::BlendAroundPivot(out, a, b, {0, 0, 1, 0}, half);
    EXPECT_TRUE(XformNear(out, RotZ(g_flPi / 4, {5, 0, 0, 1}), 1e-6f));
}

TEST(XformDecompose, BlendsReachTheirEndsAndInterpolateScale)
{
    mathtest::SRandom rnd(7);
    for (int i = 0; i < 100; ++i) {
        const SVec4 sA = {rnd.Float(0.5f, 2), rnd.Float(0.5f, 2), rnd.Float(0.5f, 2), 0};
        const SVec4 sB = {rnd.Float(0.5f, 2), rnd.Float(0.5f, 2), rnd.Float(0.5f, 2), 0};
        const SXform a = Compose(RandomRotation(rnd), sA, rnd.Vec(-10, 10, 1));
        const SXform b = Compose(RandomRotation(rnd), sB, rnd.Vec(-10, 10, 1));
        const SVec4 pivot = rnd.Vec(-1, 1, 0);

        SXform out;
        SXform::Blend(out, a, b, VecSplat(0.0f));
        EXPECT_TRUE(XformNear(out, a, 1e-4f)) << i;
        SXform::Blend(out, a, b, VecSplat(1.0f));
        EXPECT_TRUE(XformNear(out, b, 1e-4f)) << i;
        // The twist is measured by an arc cosine, which is coarse near 0:
        // about 3.5e-4 rad for the last bit below 1.
        SXform::BlendAroundPivot(out, a, b, pivot, VecSplat(0.0f));
        EXPECT_TRUE(XformNear(out, a, 2e-3f)) << i;
        SXform::BlendAroundPivot(out, a, b, pivot, VecSplat(1.0f));
        EXPECT_TRUE(XformNear(out, b, 2e-3f)) << i;

        // Halfway: scale and translation halfway, the rotation a proper one.
        SXform::BlendAroundPivot(out, a, b, pivot, VecSplat(0.5f));
        SVec4 t, s;
        SXform r;
        SXform::Decompose(out, &t, &r, &s);
        EXPECT_TRUE(VecNear(s, (sA + sB) * 0.5f, 1e-4f, 3)) << i;
        EXPECT_TRUE(VecNear(t, (a.row[3] + b.row[3]) * 0.5f, 1e-4f)) << i;
        EXPECT_TRUE(RightHandedRotation(r, 1e-4f)) << i;
    }
}
