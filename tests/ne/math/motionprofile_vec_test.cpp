#include "ne/math/motionprofile.h"
#include "ne/math/quat.h"
#include "ne/math/scalar.h"
#include "tests/ne/math/vec_expect.h"

#include <cmath>
#include <gtest/gtest.h>

using mathtest::VecNear;

TEST(MotionProfileVec, SingleAxisMoveMatchesTheScalarSolve)
{
    CMotionProfile profile(2, 1, 2, 0);
    for (const float dt : {0.0f, 0.5f, 2.0f, 5.9f, 7.0f}) {
        SVec4 x, r;
        float duration;
        profile.Solve3({0, 3, -2, 1}, {0, 0, 0, 0}, {10, 3, -2, 1}, {0, 0, 0, 0}, dt, &x, &r, &duration);
        float xs, vs, durationScalar;
        profile.Solve(0, 0, 10, 0, dt, &xs, &vs, &durationScalar);
        EXPECT_FLOAT_EQ(duration, durationScalar);
        EXPECT_NEAR(x.x, xs, 1e-5f) << dt;
        EXPECT_NEAR(r.x, vs, 1e-5f) << dt;
        // The settled axes keep value and rate.
        EXPECT_EQ(x.y, 3.0f);
        EXPECT_EQ(x.z, -2.0f);
        EXPECT_EQ(r.y, 0.0f);
        EXPECT_EQ(r.z, 0.0f);
    }
}

TEST(MotionProfileVec, ComponentsFinishTogether)
{
    struct SCase
    {
        const char *pszName;
        float fMaxTime;
        float durationExpected; // 0: the x component's own duration
    };
    const SCase aCase[] = {{"no limit", 0, 0}, {"limit cuts every component", 3, 3}};
    for (const SCase &c : aCase) {
        SCOPED_TRACE(c.pszName);
        CMotionProfile profile(2, 1, 2, c.fMaxTime);
        const SVec4 x0 = {0, 0, 5, 1}, x1 = {10, 1, 4, 1};
        float duration;
        profile.Solve3(x0, g_vecZero, x1, g_vecZero, 0, nullptr, nullptr, &duration);
        const float durationX = MotionProfileTotalTime(&profile, 0, 0, 10, 0, nullptr);
        EXPECT_FLOAT_EQ(duration, c.durationExpected != 0 ? c.durationExpected : durationX);

        // Sampled along the way, every component is still moving, and its
        // progress never reaches the target before the end.
        for (int i = 1; i < 10; ++i) {
            SVec4 x, r;
            profile.Solve3(x0, g_vecZero, x1, g_vecZero, duration * float(i) / 10, &x, &r, nullptr);
            EXPECT_NE(x.y, x1.y) << i;
            EXPECT_NE(x.z, x1.z) << i;
            EXPECT_EQ(x.w, x.z);
            EXPECT_EQ(r.w, r.z);
        }
        SVec4 x, r;
        profile.Solve3(x0, g_vecZero, x1, g_vecZero, duration - 1e-3f, &x, &r, nullptr);
        EXPECT_TRUE(VecNear(x, x1, 2e-3f, 3));
        EXPECT_TRUE(VecNear(r, g_vecZero, 2e-2f, 3));
        profile.Solve3(x0, g_vecZero, x1, g_vecZero, duration, &x, &r, nullptr);
        EXPECT_TRUE(VecNear(x, x1, 0));
    }
}

TEST(MotionProfileVec, SolveVecFromPointsEndsWithZeroW)
{
    CMotionProfile profile(2, 1, 2, 0);
    SVec4 x, r;
    float duration;
    profile.SolveVecFromPoints({1, 2, 3, 1}, g_vecZero, {4, 2, 3, 1}, g_vecZero, 100, &x, &r, &duration);
    EXPECT_TRUE(VecNear(x, {4, 2, 3, 0}, 0));
}

TEST(MotionProfileVec, RotationAtTargetStaysThere)
{
    CMotionProfile profile(3, 2, 4, 0);
    const SQuat q = QuatNormalize(SQuat(0.2f, -0.4f, 0.1f, 0.9f));
    SQuat qOut;
    SVec4 w;
    float duration = -1;
    profile.SolveRotation(q, g_vecZero, q, g_vecZero, 0.1f, &qOut, &w, &duration);
    EXPECT_EQ(duration, 0.0f);
    EXPECT_TRUE(VecNear(qOut, q, 0));
    EXPECT_TRUE(VecNear(w, g_vecZero, 0));
}

TEST(MotionProfileVec, HalfTurnAboutZSettlesAboutZOnly)
{
    CMotionProfile profile(3, 2, 4, 0);
    const SQuat q0 = QuatFromAxisAngle(g_vecZAxis, g_flPi);
    const SQuat q1 = g_quatIdentity;
    float duration;
    profile.SolveRotation(q0, g_vecZero, q1, g_vecZero, 0, nullptr, nullptr, &duration);
    float durationScalar;
    MotionProfileTotalTime(&profile, g_flPi, 0, 0, 0, &durationScalar);
    EXPECT_NEAR(duration, durationScalar, 1e-4f);

    for (int i = 1; i <= 10; ++i) {
        SQuat q;
        SVec4 w;
        profile.SolveRotation(q0, g_vecZero, q1, g_vecZero, duration * float(i) / 10, &q, &w, nullptr);
        // Still a rotation about z, with the rate along z.
        EXPECT_NEAR(q.x, 0.0f, 1e-5f);
        EXPECT_NEAR(q.y, 0.0f, 1e-5f);
        EXPECT_NEAR(Dot4(q, q), 1.0f, 1e-5f);
        EXPECT_NEAR(w.x, 0.0f, 1e-5f);
        EXPECT_NEAR(w.y, 0.0f, 1e-5f);
    }
    SQuat q;
    profile.SolveRotation(q0, g_vecZero, q1, g_vecZero, duration - 1e-3f, &q, nullptr, nullptr);
    EXPECT_NEAR(std::fabs(q.w), 1.0f, 1e-4f);
}

TEST(MotionProfileVec, RotationFollowsTheScalarProfileAboutItsAxis)
{
    CMotionProfile profile(3, 2, 4, 0);
    const SVec4 axis = Normalize({1, 2, -2, 0});
    const SQuat q1 = QuatNormalize(SQuat(0.1f, 0.3f, -0.2f, 0.9f));
    const SQuat q0 = QuatMultiply(QuatFromAxisAngle(axis, 1.2f), q1);
    float duration;
    profile.SolveRotation(q0, g_vecZero, q1, g_vecZero, 0, nullptr, nullptr, &duration);
    for (const float dt : {0.1f, 0.5f, 1.0f}) {
        SQuat q;
        SVec4 w;
        profile.SolveRotation(q0, g_vecZero, q1, g_vecZero, dt, &q, &w, nullptr);
        float angle, rate;
        profile.Solve(1.2f, 0, 0, 0, dt, &angle, &rate, nullptr);
        const SQuat expected = QuatMultiply(QuatFromAxisAngle(axis, angle), q1);
        EXPECT_NEAR(std::fabs(Dot4(q, expected)), 1.0f, 1e-5f) << dt;
        EXPECT_TRUE(VecNear(w, axis * rate, 1e-4f, 3)) << dt;
    }
}
