#include "ne/math/bounds.h"
#include "ne/math/quat.h"
#include "ne/math/scalar.h"
#include "ne/math/simd_ref.h"
#include "ne/math/xform.h"
#include "tests/ne/math/vec_expect.h"

#include <cmath>
#include <gtest/gtest.h>

using mathtest::VecNear;
using mathtest::XformNear;

namespace {

// A rotation, a scale per axis and a translation, as the engine builds them.
SXform RandomTransform(mathtest::SRandom &rnd)
{
    SQuat q(rnd.Vec(-1, 1, rnd.Float(-1, 1)));
    q = QuatNormalize(q);
    SXform m;
    SXform::FromQuat(m, q);
    for (int i = 0; i < 3; ++i)
        m.row[i] = m.row[i] * rnd.Float(0.2f, 5.0f);
    m.row[3] = rnd.Vec(-100, 100, 1);
    return m;
}

float MaxAbs(const SXform &m)
{
    float flMax = 0.0f;
    for (const SVec4 &r : m.row)
        flMax = std::fmax(flMax, std::fmax(std::fmax(std::fabs(r.x), std::fabs(r.y)),
                                           std::fmax(std::fabs(r.z), std::fabs(r.w))));
    return flMax;
}

SXform RandomMatrix(mathtest::SRandom &rnd)
{
    SXform m;
    for (int i = 0; i < 4; ++i)
        m.row[i] = rnd.Vec(-2, 2, rnd.Float(-2, 2));
    return m;
}

} // namespace

TEST(Xform, MultiplyAppliesLeftOperandFirst)
{
    const SXform translate = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 0, 0, 1}}};
    const SXform turn = {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}; // quarter turn about z
    SXform m;
    SXform::Multiply(m, translate, turn);
    EXPECT_TRUE(VecNear(SXform::TransformPoint({1, 0, 0, 1}, m), {0, 6, 0, 1}, 0.0f));
    SXform::Multiply(m, turn, translate);
    EXPECT_TRUE(VecNear(SXform::TransformPoint({1, 0, 0, 1}, m), {5, 1, 0, 1}, 0.0f));
    EXPECT_TRUE(VecNear(SXform::TransformDir({1, 0, 0, 0}, m), {0, 1, 0, 0}, 0.0f));

    // The output may alias either input.
    SXform a = translate;
    SXform::Multiply(a, a, turn);
    SXform::Multiply(m, translate, turn);
    EXPECT_TRUE(XformNear(a, m, 0.0f));

    mathtest::SRandom rnd(120);
    for (int i = 0; i < 100; ++i) {
        const SXform x = RandomMatrix(rnd), y = RandomMatrix(rnd);
        SXform simd, ref;
        SXform::Multiply(simd, x, y);
        mathref::Multiply(ref, x, y);
        EXPECT_TRUE(XformNear(simd, ref, 1e-5f));
        // The affine product agrees with the full one for affine transforms.
        const SXform ax = RandomTransform(rnd), ay = RandomTransform(rnd);
        SXform full, affine;
        SXform::Multiply(full, ax, ay);
        SXform::MultiplyAffine(affine, ax, ay);
        EXPECT_TRUE(XformNear(full, affine, 1e-3f));
    }
}

TEST(Xform, InverseOfScaleAndTranslation)
{
    const SXform m = {{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {1, 2, 3, 1}}};
    const SXform expected = {
        {{0.5f, 0, 0, 0}, {0, 1.0f / 3, 0, 0}, {0, 0, 0.25f, 0}, {-0.5f, -2.0f / 3, -0.75f, 1}}};
    SXform inv;
    SXform::Inverse(inv, m);
    EXPECT_TRUE(XformNear(inv, expected, 1e-6f));
}

TEST(Xform, InverseTimesMatrixIsIdentity)
{
    mathtest::SRandom rnd(2120);
    for (int i = 0; i < 500; ++i) {
        const SXform m = RandomTransform(rnd);
        SXform inv, p, ref;
        SXform::Inverse(inv, m);
        SXform::Multiply(p, inv, m);
        // Errors scale with the entries (translations reach a few hundred).
        EXPECT_TRUE(XformNear(p, g_xformIdentity, 2e-6f * MaxAbs(m) * MaxAbs(inv)));
        mathref::Inverse(ref, m);
        EXPECT_TRUE(XformNear(inv, ref, 2e-6f * MaxAbs(ref)));
    }
    // The fourth column takes part: a projective matrix is fully inverted.
    for (int i = 0; i < 200; ++i) {
        const SXform m = RandomMatrix(rnd);
        SXform ref;
        mathref::Inverse(ref, m);
        const float flMax = MaxAbs(ref);
        if (flMax > 50.0f)
            continue; // nearly singular: the product measures conditioning, not the code
        SXform inv, p;
        SXform::Inverse(inv, m);
        SXform::Multiply(p, m, inv);
        EXPECT_TRUE(XformNear(p, g_xformIdentity, 1e-5f));
        EXPECT_TRUE(XformNear(inv, ref, 1e-5f * flMax));
    }
}

TEST(Xform, InverseOfSingularMatrixIsNonFinite)
{
    const SXform m = {{{1, 2, 3, 0}, {2, 4, 6, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    SXform inv;
    SXform::Inverse(inv, m);
    bool fNonFinite = false;
    for (const SVec4 &r : inv.row)
        fNonFinite |=
            !std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.z) || !std::isfinite(r.w);
    EXPECT_TRUE(fNonFinite);
}

TEST(Xform, FromQuatMatchesTheRowsOfTheQuaternionMatrix)
{
    const SQuat q = QuatFromAxisAngle(g_vecZAxis, g_flPi / 2);
    SXform m;
    SXform::FromQuat(m, q);
    EXPECT_TRUE(XformNear(m, {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}, 1e-6f));
    // Frames are right-handed: row 0 x row 1 = row 2.
    mathtest::SRandom rnd(3);
    for (int i = 0; i < 50; ++i) {
        SXform::FromQuat(m, QuatNormalize(SQuat(rnd.Vec(-1, 1, rnd.Float(-1, 1)))));
        EXPECT_TRUE(VecNear(Cross(m.row[0], m.row[1]), m.row[2], 1e-5f));
    }
}

TEST(Xform, FromAxisAngle2TurnsXOntoY)
{
    SXform m;
    SXform::FromAxisAngle2(m, g_vecZAxis, g_flPi / 2);
    EXPECT_TRUE(VecNear(SXform::TransformDir(g_vecXAxis, m), g_vecYAxis, 1e-6f));
    EXPECT_TRUE(VecNear(m.row[3], g_vecOrigin, 0.0f));
}

TEST(Xform, TransformPointScaledGrowsTheRadiusByTheLargestScale)
{
    const SXform m = {{{0, 2, 0, 0}, {-1, 0, 0, 0}, {0, 0, 0.5f, 0}, {10, 20, 30, 1}}};
    SVec4 out;
    SXform::TransformPointScaled(out, {1, 2, 3, 5}, m);
    EXPECT_TRUE(VecNear(out, {8, 22, 31.5f, 10}, 1e-5f));
}

TEST(Aabb, TransformCornersInIndexOrder)
{
    const SAabb box = {{1, 2, 3, 1}, {4, 5, 6, 1}};
    SVec4 aCorner[8];
    SAabb::TransformCorners(box, g_xformIdentity, aCorner);
    const SVec4 aExpected[8] = {{1, 2, 3, 1}, {4, 2, 3, 1}, {1, 5, 3, 1}, {4, 5, 3, 1},
                                {1, 2, 6, 1}, {4, 2, 6, 1}, {1, 5, 6, 1}, {4, 5, 6, 1}};
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(VecNear(aCorner[i], aExpected[i], 0.0f)) << i;

    mathtest::SRandom rnd(8);
    const SXform m = RandomTransform(rnd);
    SAabb::TransformCorners(box, m, aCorner);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(VecNear(aCorner[i], mathref::TransformPoint(aExpected[i], m), 1e-4f)) << i;
}

TEST(Aabb, FootprintLiesOnGroundCounterClockwise)
{
    const SAabb box = {{1, 2, 3, 1}, {4, 5, 6, 1}};
    const SXform up = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 10, 1}}};
    SVec4 aCorner[4];
    SAabb::FootprintXY(box, up, aCorner);
    const SVec4 aExpected[4] = {{1, 2, 0, 1}, {4, 2, 0, 1}, {4, 5, 0, 1}, {1, 5, 0, 1}};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(VecNear(aCorner[i], aExpected[i], 0.0f)) << i;

    SXform turn;
    SXform::FromQuat(turn, QuatFromAxisAngle(g_vecZAxis, 2.0f));
    SAabb::FootprintXY(box, turn, aCorner);
    for (int i = 0; i < 4; ++i) {
        const SVec4 e0 = aCorner[(i + 1) % 4] - aCorner[i], e1 = aCorner[(i + 2) % 4] - aCorner[(i + 1) % 4];
        EXPECT_GT(e0.x * e1.y - e0.y * e1.x, 0.0f);
        EXPECT_EQ(aCorner[i].z, 0.0f);
    }
}
