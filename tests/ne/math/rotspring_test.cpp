#include "ne/math/quat.h"
#include "ne/math/rotspring.h"
#include "ne/math/scalar.h"
#include "ne/math/spring.h"
#include "ne/math/xform.h"
#include "tests/ne/math/vec_expect.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

using mathtest::VecNear;
using mathtest::XformNear;

namespace {

// Cruise at 1 rad/s, brake over 0.1 s to a stop.
constexpr SApproachParams s_params = {1.0f, 0.0f, 0.1f, 0.5f};

SQuat QuatZ(float angle)
{
    return SQuat(0, 0, std::sin(0.5f * angle), std::cos(0.5f * angle));
}

SXform RotZ(float c, const SVec4 &t = g_vecOrigin)
{
    return {{{std::cos(c), std::sin(c), 0, 0}, {-std::sin(c), std::cos(c), 0, 0}, {0, 0, 1, 0}, t}};
}

// Both signs of a quaternion are the same rotation.
testing::AssertionResult SameRotation(const SQuat &a, const SQuat &b, float tol)
{
    if (VecNear(a, b, tol) || VecNear(a, -b, tol))
        return testing::AssertionSuccess();
    return VecNear(a, b, tol);
}

} // namespace

TEST(RotSpring, QuatSpringTurnsTheRemainingAngleBack)
{
    // On target: the target, with a velocity along the fallback axis.
    SQuat out;
    SVec4 omega = {9, 9, 9, 9};
    QuatSpringTowards(out, QuatZ(0.4f), QuatZ(0.4f), 0.1f, s_params, &omega);
    EXPECT_TRUE(SameRotation(out, QuatZ(0.4f), 1e-6f));
    EXPECT_EQ(omega.y, 0.0f);
    EXPECT_EQ(omega.z, 0.0f);

    // No time: stays where it is.
    QuatSpringTowards(out, QuatZ(1.0f), QuatZ(0.0f), 0.0f, s_params, nullptr);
    EXPECT_TRUE(SameRotation(out, QuatZ(1.0f), 1e-6f));

    // Far from the target it cruises: 1 rad/s for 0.1 s, turning back about +z.
    QuatSpringTowards(out, QuatZ(1.0f), QuatZ(0.0f), 0.1f, s_params, &omega);
    EXPECT_TRUE(SameRotation(out, QuatZ(0.9f), 1e-6f));
    EXPECT_TRUE(VecNear(omega, {0, 0, -1, 0}, 1e-6f));

    // Repeated steps arrive.
    SQuat q = QuatZ(2.5f);
    const SQuat target(0.5f, 0.5f, 0.5f, 0.5f);
    for (int i = 0; i < 60; ++i)
        QuatSpringTowards(q, q, target, 0.1f, s_params, nullptr);
    EXPECT_TRUE(SameRotation(q, target, 1e-5f));
}

TEST(RotSpring, QuatApproachFollowsTheRateLimits)
{
    const SVec4 limits = {1.0f, 0.0f, 0.5f, 20.0f};
    SQuat out;
    SVec4 omega;
    QuatApproachTowards(out, QuatZ(0.3f), g_vecZero, QuatZ(0.3f), g_vecZero, 0.1f, limits, &omega);
    EXPECT_TRUE(SameRotation(out, QuatZ(0.3f), 1e-6f));
    EXPECT_TRUE(VecNear(omega, g_vecZero, 1e-6f));

    // Starting at rest one radian away: turns back about z, no faster than the rate limit.
    SQuat q = QuatZ(1.0f);
    SVec4 rate = g_vecZero;
    float flPrev = 1.0f;
    for (int i = 0; i < 80; ++i) {
        QuatApproachTowards(q, q, rate, g_quatIdentity, g_vecZero, 0.05f, limits, &rate);
        const float angle = 2.0f * std::atan2(q.z, q.w);
        EXPECT_LE(angle, flPrev + 1e-6f) << i;
        EXPECT_LE(Length(rate), limits.x + 1e-5f) << i;
        EXPECT_NEAR(rate.x, 0.0f, 1e-6f);
        flPrev = angle;
    }
    EXPECT_TRUE(SameRotation(q, g_quatIdentity, 1e-3f));
}

TEST(RotSpring, XformSpringCopiesTheTargetOnArrival)
{
    SXform b = RotZ(0.8f, {1, 2, 3, 1});
    SXform out;
    SVec4 omega;
    SXform::SpringTowards(b, b, 0.1f, s_params, &out, &omega);
    EXPECT_EQ(std::memcmp(&out, &b, sizeof(SXform)), 0);

    // On the way, A's translation row turns with the partial rotation.
    const SXform a = RotZ(0.0f, {5, 0, 0, 1});
    b = RotZ(1.0f, {0, 7, 0, 1});
    SXform::SpringTowards(a, b, 0.1f, s_params, &out, &omega);
    EXPECT_TRUE(XformNear(out, RotZ(0.1f, {5 * std::cos(0.1f), 5 * std::sin(0.1f), 0, 1}), 1e-6f));
    EXPECT_TRUE(VecNear(omega, {0, 0, 1, 0}, 1e-6f));

    // Stepping on lands exactly on B, translation included.
    SXform cur = a;
    for (int i = 0; i < 30; ++i)
        SXform::SpringTowards(cur, b, 0.1f, s_params, &cur, nullptr);
    EXPECT_EQ(std::memcmp(&cur, &b, sizeof(SXform)), 0);

    // Both outputs are optional.
    SXform::SpringTowards(a, b, 0.1f, s_params, nullptr, nullptr);
}

TEST(RotSpring, SwingLimitsTheChangeOfAngularVelocity)
{
    const SXform a = RotZ(0.0f);
    const SXform b = RotZ(1.0f);
    SXform spring, out;
    SVec4 omegaSpring, omega;
    SXform::SpringTowards(a, b, 0.1f, s_params, &spring, &omegaSpring);

    // A reference equal to the spring's own velocity adds no correction.
    SXform::SwingTowards(a, omegaSpring, b, 0.1f, s_params, &out, &omega);
    EXPECT_TRUE(XformNear(out, spring, 0.0f));
    EXPECT_TRUE(VecNear(omega, omegaSpring, 0.0f));

    // A reference far off: the velocity ends within fAccelMax * dt of it and
    // the transform is turned by the excess over the step.
    const SVec4 ref = {0, 0, -3, 0};
    SXform::SwingTowards(a, ref, b, 0.1f, s_params, &out, &omega);
    EXPECT_NEAR(Length(omega - ref), s_params.fAccelMax * 0.1f, 1e-5f);
    const float excess = 4.0f - s_params.fAccelMax * 0.1f; // |ref - omegaSpring| - bound
    EXPECT_TRUE(XformNear(out, RotZ(0.1f - excess * 0.1f), 1e-5f));
}
