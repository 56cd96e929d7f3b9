#include "ne/math/quat.h"
#include "ne/math/scalar.h"
#include "ne/math/xform.h"
#include "tests/ne/math/vec_expect.h"

#include <cmath>
#include <gtest/gtest.h>

using mathtest::VecNear;
using mathtest::XformNear;

namespace {

SXform Rx(float a)
{
    return {
        {{1, 0, 0, 0}, {0, std::cos(a), std::sin(a), 0}, {0, -std::sin(a), std::cos(a), 0}, {0, 0, 0, 1}}};
}
SXform Ry(float b)
{
    return {
        {{std::cos(b), 0, -std::sin(b), 0}, {0, 1, 0, 0}, {std::sin(b), 0, std::cos(b), 0}, {0, 0, 0, 1}}};
}
SXform Rz(float c)
{
    return {
        {{std::cos(c), std::sin(c), 0, 0}, {-std::sin(c), std::cos(c), 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

SXform Product(const SXform &a, const SXform &b, const SXform &c)
{
    SXform ab, abc;
    SXform::Multiply(ab, a, b);
    return SXform::Multiply(abc, ab, c);
}

// Both signs of a quaternion are the same rotation.
testing::AssertionResult SameRotation(const SQuat &a, const SQuat &b, float tol)
{
    if (VecNear(a, b, tol) || VecNear(a, -b, tol))
        return testing::AssertionSuccess();
    return VecNear(a, b, tol);
}

SQuat RandomUnitQuat(mathtest::SRandom &rnd)
{
    SVec4 v;
    do {
        v = {rnd.Float(-1, 1), rnd.Float(-1, 1), rnd.Float(-1, 1), rnd.Float(-1, 1)};
    } while (Dot4(v, v) < 0.01f || Dot4(v, v) > 1.0f);
    return SQuat(v * (1.0f / std::sqrt(Dot4(v, v))));
}

} // namespace

TEST(Quat, ProductAppliesRightOperandFirst)
{
    const SQuat qx = QuatFromAxisAngle(g_vecXAxis, 0.7f);
    const SQuat qz = QuatFromAxisAngle(g_vecZAxis, -1.1f);
    const SVec4 v = {0.3f, -2.0f, 1.5f, 0.0f};
    // (qz (x) qx) rotates by qx, then qz.
    EXPECT_TRUE(VecNear(QuatRotate(QuatMultiply(qz, qx), v), QuatRotate(qz, QuatRotate(qx, v)), 1e-5f));
    // Applying q then r is the matrix product M(q) x M(r).
    SXform mx, mz, mxz, mProd;
    SXform::FromQuat(mx, qx);
    SXform::FromQuat(mz, qz);
    SXform::Multiply(mxz, mx, mz);
    SXform::FromQuat(mProd, QuatMultiply(qz, qx));
    EXPECT_TRUE(XformNear(mxz, mProd, 1e-6f));
    // The matrix maps points as the quaternion does.
    EXPECT_TRUE(VecNear(SXform::TransformDir(v, mxz), QuatRotate(QuatMultiply(qz, qx), v), 1e-5f));
    EXPECT_TRUE(
        VecNear(QuatRotate(QuatFromAxisAngle(g_vecZAxis, g_flPi / 2), g_vecXAxis), g_vecYAxis, 1e-6f));
}

TEST(Quat, FromMatrixExamples)
{
    struct SCase
    {
        SXform m;
        SQuat q;
    };
    const SCase aCase[] = {
        {g_xformIdentity, {0, 0, 0, 1}},
        {{{{1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}}}, {1, 0, 0, 0}},
        {{{{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}}}, {0, 1, 0, 0}},
        {{{{-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}, {0, 0, 1, 0}},
        {Rz(0.5f), {0, 0, std::sin(0.25f), std::cos(0.25f)}},
        // Negative trace: the largest diagonal's component comes out positive.
        {Rx(-2.5f), {-std::sin(-1.25f), 0, 0, -std::cos(-1.25f)}},
        // The zero matrix takes the largest-diagonal branch with i = 0.
        {{{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}}, {0.5f, 0, 0, 0}},
    };
    for (const SCase &c : aCase) {
        SQuat q;
        QuatFromMatrix(q, c.m);
        EXPECT_TRUE(VecNear(q, c.q, 1e-6f));
    }
}

TEST(Quat, MatrixRoundTripsOnRandomRotations)
{
    mathtest::SRandom rnd(2104);
    for (int i = 0; i < 500; ++i) {
        const SQuat q = RandomUnitQuat(rnd);
        SXform m;
        SXform::FromQuat(m, q);
        SQuat back;
        QuatFromMatrix(back, m);
        EXPECT_TRUE(SameRotation(back, q, 2e-6f));
        if (m.row[0].x + m.row[1].y + m.row[2].z > 0.0f) {
            EXPECT_GE(back.w, 0.0f);
        }
    }
}

TEST(Quat, EulerOrdersBuildTheirMatrixProducts)
{
    const float ax = 0.3f, ay = -0.8f, az = 1.9f;
    const SXform X = Rx(ax), Y = Ry(ay), Z = Rz(az);
    const SXform aExpected[6] = {Product(X, Y, Z), Product(Y, Z, X), Product(Z, X, Y),
                                 Product(X, Z, Y), Product(Y, X, Z), Product(Z, Y, X)};
    for (int order = 0; order < 6; ++order) {
        SQuat q;
        QuatFromEuler(q, ax, ay, az, order);
        SXform m;
        SXform::FromQuat(m, q);
        EXPECT_TRUE(XformNear(m, aExpected[order], 2e-6f)) << "order " << order;
    }
    // Orders outside 0..5 act as order 0.
    SQuat q0, qBad;
    QuatFromEuler(q0, ax, ay, az, 0);
    QuatFromEuler(qBad, ax, ay, az, 9);
    EXPECT_TRUE(VecNear(q0, qBad, 0.0f));
    float x, y, z;
    EulerFromQuat(q0, x, y, z, -1);
    EXPECT_NEAR(x, ax, 1e-5f);
    // A single axis gives the same quaternion in every order.
    for (int order = 0; order < 6; ++order) {
        SQuat q;
        QuatFromEuler(q, 0.3f, 0, 0, order);
        EXPECT_TRUE(VecNear(q, {std::sin(0.15f), 0, 0, std::cos(0.15f)}, 1e-6f)) << order;
    }
}

TEST(Quat, EulerRoundTripsInAllSixOrders)
{
    mathtest::SRandom rnd(6);
    for (int order = 0; order < 6; ++order) {
        for (int i = 0; i < 300; ++i) {
            // The asin angle stays inside the gimbal limit.
            float a[3] = {rnd.Float(-3.1f, 3.1f), rnd.Float(-3.1f, 3.1f), rnd.Float(-3.1f, 3.1f)};
            const int iAsin = order == 0 || order == 5 ? 1 : (order == 1 || order == 3 ? 2 : 0);
            a[iAsin] = rnd.Float(-1.5f, 1.5f);
            SQuat q;
            QuatFromEuler(q, a[0], a[1], a[2], order);
            float b[3];
            EulerFromQuat(q, b[0], b[1], b[2], order);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(b[k], a[k], 2e-4f) << "order " << order << " axis " << k;
        }
    }
}

TEST(Quat, EulerFromQuatDoesNotAssumeUnitLength)
{
    SQuat q;
    QuatFromEuler(q, 0.2f, 0.4f, -0.6f, 3);
    const SQuat q2(q * 3.0f);
    float x, y, z;
    EulerFromQuat(q2, x, y, z, 3);
    // The atan2 angles are scale-free; the asin argument grows and clamps.
    EXPECT_NEAR(x, 0.2f, 1e-5f);
    EXPECT_NEAR(y, 0.4f, 1e-5f);
    EXPECT_NEAR(z, -g_flPi / 2, 1e-5f);
}

TEST(Quat, BetweenVectorsExamples)
{
    struct SCase
    {
        SVec4 from, to;
        SQuat q;
    };
    const float h = std::sqrt(0.5f);
    const SCase aCase[] = {
        {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, h, h}},
        {{0, 0, 1, 0}, {0, 0, -1, 0}, {0, 1, 0, 0}}, // half turn about y
        {{2, 0, 0, 0}, {-1, 0, 0, 0}, {0, 0, -1, 0}},
        {{1, 2, 3, 0}, {2, 4, 6, 0}, {0, 0, 0, 1}},
        {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}}, // no direction: no turn
        {{1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}},
    };
    for (const SCase &c : aCase) {
        SQuat q;
        QuatBetweenVectors(q, c.from, c.to);
        EXPECT_TRUE(VecNear(q, c.q, 2e-6f));
    }
    mathtest::SRandom rnd(7);
    for (int i = 0; i < 200; ++i) {
        const SVec4 a = rnd.Vec(-2, 2, 0), b = rnd.Vec(-2, 2, 0);
        SQuat q;
        QuatBetweenVectors(q, a, b);
        const SVec4 r = QuatRotate(q, a);
        EXPECT_TRUE(VecNear(r * (1.0f / Length(r)), b * (1.0f / Length(b)), 1e-4f));
        EXPECT_NEAR(Dot4(q, q), 1.0f, 1e-6f);
    }
}

TEST(Quat, SlerpEndpointsHalfwayAndLinearBranch)
{
    const SQuat qz = QuatFromAxisAngle(g_vecZAxis, g_flPi / 2);
    SQuat q;
    QuatSlerp(q, g_quatIdentity, qz, {0.5f, 0, 0, 0});
    EXPECT_TRUE(VecNear(q, QuatFromAxisAngle(g_vecZAxis, g_flPi / 4), 1e-6f));

    // The negated target is the same rotation: the linear branch returns q0.
    const SQuat q0 = QuatFromAxisAngle(Normalize({1, 2, 3, 0}), 0.8f);
    QuatSlerp(q, q0, SQuat(-q0), {0.3f, 0, 0, 0});
    EXPECT_TRUE(VecNear(q, q0, 1e-6f));

    // d = 0.9995 takes the linear weights, which leave the unit sphere.
    const float flHalf = std::acos(0.9995f);
    const SQuat qNear = {0, 0, std::sin(flHalf), 0.9995f};
    QuatSlerp(q, g_quatIdentity, qNear, {0.5f, 0, 0, 0});
    EXPECT_TRUE(VecNear(q, (g_quatIdentity + qNear) * 0.5f, 1e-7f));
    EXPECT_LT(Dot4(q, q), 1.0f - 1e-5f);

    mathtest::SRandom rnd(8);
    for (int i = 0; i < 300; ++i) {
        const SQuat a = RandomUnitQuat(rnd), b = RandomUnitQuat(rnd);
        if (std::fabs(Dot4(a, b)) >= 0.999f)
            continue;
        QuatSlerp(q, a, b, {0, 0, 0, 0});
        EXPECT_TRUE(VecNear(q, a, 2e-6f));
        QuatSlerp(q, a, b, {1, 0, 0, 0});
        EXPECT_TRUE(SameRotation(q, b, 2e-6f));
        QuatSlerp(q, a, b, {rnd.Float(0, 1), 0, 0, 0});
        EXPECT_NEAR(Dot4(q, q), 1.0f, 2e-5f);
    }
}

TEST(Quat, AxisAngleFromQuatFollowsTheSharedRule)
{
    SVec4 axis;
    const float angle = AxisAngleFromQuat(QuatFromAxisAngle(Normalize({0, 3, 4, 0}), 1.2f), axis);
    EXPECT_NEAR(angle, 1.2f, 1e-6f);
    EXPECT_TRUE(VecNear(axis, {0, 0.6f, 0.8f, 0}, 1e-6f, 3));
    // Identity: fallback axis (1, 0, 0, 0) and angle 0.
    EXPECT_EQ(AxisAngleFromQuat(g_quatIdentity, axis), 0.0f);
    EXPECT_TRUE(VecNear(axis, g_vecXAxis, 0.0f));
    // A turn beyond pi comes back wrapped.
    EXPECT_NEAR(AxisAngleFromQuat(QuatFromAxisAngle(g_vecZAxis, 4.0f), axis), 4.0f - g_flTwoPi, 1e-5f);
    EXPECT_TRUE(VecNear(axis, g_vecZAxis, 1e-6f, 3));
}
