#include "ne/math/angle.h"
#include "ne/math/scalar.h"
#include "ne/math/spring.h"
#include "tests/ne/math/vec_expect.h"

#include <cmath>
#include <gtest/gtest.h>

using mathtest::VecNear;

namespace {
const float s_flSqrt2 = std::sqrt(2.0f);
const float s_flQuarterPi = g_flPi / 4;
} // namespace

TEST(Angle, VectorToAngles)
{
    const SVec4 v = {1, 1, s_flSqrt2, 0};
    float yaw = 0, pitch = 0, len = 0;
    YawPitchFromVec(v, &yaw, &pitch);
    EXPECT_NEAR(yaw, s_flQuarterPi, 1e-6f);
    EXPECT_NEAR(pitch, s_flQuarterPi, 1e-6f);
    YawPitchFromVec(v, nullptr, nullptr);

    SVec4 out;
    YawPitchLenPack(out, v);
    EXPECT_TRUE(VecNear(out, {s_flQuarterPi, s_flQuarterPi, 2, 2}, 2e-6f));
    YawPitchVec(out, v);
    EXPECT_TRUE(VecNear(out, {0, -s_flQuarterPi, s_flQuarterPi, s_flQuarterPi}, 1e-6f));
    YawPitchVec(out, g_vecZero);
    EXPECT_TRUE(VecNear(out, g_vecZero, 0.0f));
    EXPECT_TRUE(std::signbit(out.y));

    YawLenFromVec({-1, -1, 7, 0}, &yaw, &len, &pitch);
    EXPECT_NEAR(yaw, -3 * s_flQuarterPi, 1e-6f);
    EXPECT_NEAR(len, s_flSqrt2, 1e-6f);
    EXPECT_EQ(pitch, 7.0f);

    YawPitchLenFromVec({0, -3, -4, 0}, &yaw, &pitch, &len);
    EXPECT_NEAR(yaw, -g_flPi / 2, 1e-6f);
    EXPECT_NEAR(pitch, std::atan2(-4.0f, 3.0f), 1e-6f);
    EXPECT_NEAR(len, 5.0f, 5e-6f);

    EulerFromVecWrapped(out, {4, -7, 10, 99});
    EXPECT_TRUE(VecNear(out, {4 - g_flTwoPi, -7 + g_flTwoPi, 10 - 2 * g_flTwoPi, 10 - 2 * g_flTwoPi}, 2e-6f));
}

TEST(Angle, AnglesToVector)
{
    SVec4 out;
    VecFromYaw(out, g_flPi / 3, 2, 7);
    EXPECT_TRUE(VecNear(out, {1, std::sqrt(3.0f), 7, 7}, 2e-6f));
    VecFromYawPitch(out, 0.3f, 0.4f, 2);
    const SVec4 expected = SVec4{std::cos(0.4f) * std::cos(0.3f), std::cos(0.4f) * std::sin(0.3f),
                                 std::sin(0.4f), std::sin(0.4f)} *
                           2.0f;
    EXPECT_TRUE(VecNear(out, expected, 4e-6f));
    VecFromEuler(out, {0.3f, 0.4f, 2, 0});
    EXPECT_TRUE(VecNear(out, expected, 4e-6f));
}

TEST(Angle, ArcsRecentreAndKeepHalfWidth)
{
    SVec4 out;
    ArcFromRange(out, {3, 4, 0, 0});
    EXPECT_TRUE(VecNear(out, {-3.2831853f, -2.2831853f, -2.2831853f, -2.2831853f}, 2e-6f));
    ArcFromRange(out, {-3, 3, 0, 0});
    EXPECT_TRUE(VecNear(out, {-3, 3, 3, 3}, 0.0f));
    ArcRecentre(out, {3, 4, 0, 0}, 3.0f);
    EXPECT_TRUE(VecNear(out, {3, 4, 4, 4}, 2e-6f));
    ArcRecentre(out, {3, 4, 0, 0}, -3.0f);
    EXPECT_TRUE(VecNear(out, {-3.2831853f, -2.2831853f, -2.2831853f, -2.2831853f}, 2e-6f));
}

TEST(Angle, AngleBetweenUnitVectorsAndItsAxis)
{
    struct SCase
    {
        SVec4 a, b;
        float angle;
        SVec4 axis;
    };
    const SCase aCase[] = {
        {{1, 0, 0, 0}, {-1, 0, 0, 0}, g_flPi, {0, 0, 1, 0}},
        {{0, 0.6f, 0.8f, 0}, {0, 0.6f, 0.8f, 0}, 0, {0, 0.8f, -0.6f, 0}},
        {{1, 0, 0, 0}, {0, 1, 0, 0}, g_flPi / 2, {0, 0, 1, 0}},
        {{0, 0, 1, 0}, {0, 1, 0, 0}, g_flPi / 2, {-1, 0, 0, 0}},
        // Slightly non-unit inputs are clamped before acos.
        {{1.0000001f, 0, 0, 0}, {1.0000001f, 0, 0, 0}, 0, {0, 0, 1, 0}},
    };
    for (const SCase &c : aCase) {
        SVec4 axis;
        EXPECT_NEAR(AngleBetweenUnitVectors(c.a, c.b, &axis), c.angle, 5e-4f);
        EXPECT_TRUE(VecNear(axis, c.axis, 1e-6f));
        EXPECT_NEAR(AngleBetweenUnitVectors(c.a, c.b, nullptr), c.angle, 5e-4f);
    }
}

TEST(Angle, AngleBetweenVectorsTreatsShortVectorsAsZero)
{
    SVec4 axis;
    EXPECT_EQ(AngleBetweenVectors(g_vecZero, {1, 0, 0, 0}, &axis), 0.0f);
    EXPECT_TRUE(VecNear(axis, {1, 0, 0, 0}, 0.0f));
    EXPECT_NEAR(AngleBetweenVectors({5, 0, 0, 0}, {0, 0, 3, 0}, &axis), g_flPi / 2, 1e-6f);
    EXPECT_TRUE(VecNear(axis, {0, -1, 0, 0}, 1e-6f));
    // Lengths of at least 1e-4 count.
    EXPECT_NEAR(AngleBetweenVectors({1.00001e-4f, 0, 0, 0}, {0, 1, 0, 0}, nullptr), g_flPi / 2, 1e-5f);
    EXPECT_EQ(AngleBetweenVectors({0.99999e-4f, 0, 0, 0}, {0, 1, 0, 0}, &axis), 0.0f);
    EXPECT_EQ(AngleBetweenVectors({0, 1, 0, 0}, {0, 0.99999e-4f, 0, 0}, nullptr), 0.0f);
}

TEST(Angle, PerpendicularsCompleteARightHandedFrame)
{
    SVec4 p1, p2;
    PerpendicularBasis({0, 0, 2, 0}, p1, p2);
    EXPECT_TRUE(VecNear(p1, {0, 1, 0, 0}, 1e-6f));
    EXPECT_TRUE(VecNear(p2, {-1, 0, 0, 0}, 1e-6f));
    // The auxiliary axis is the one least aligned; ties prefer x, then y.
    struct SCase
    {
        SVec4 v, perp;
    };
    const SCase aCase[] = {
        {{1, 0, 0, 0}, {0, 0, 1, 0}},  // aux y
        {{0, 1, 0, 0}, {0, 0, -1, 0}}, // aux x
        {{1, 1, 1, 0}, {0, 1, -1, 0}}, // aux x
        {{3, 2, 1, 0}, {2, -3, 0, 0}}, // aux z
        {{1, 3, 2, 0}, {0, 2, -3, 0}}, // aux x
    };
    for (const SCase &c : aCase) {
        SVec4 perp;
        PerpendicularVector(perp, c.v);
        EXPECT_TRUE(VecNear(perp, Normalize(c.perp), 1e-6f));
    }
    mathtest::SRandom rnd(2122);
    for (int i = 0; i < 200; ++i) {
        const SVec4 v = Normalize(rnd.Vec(-1, 1, 0));
        PerpendicularBasis(v, p1, p2);
        EXPECT_NEAR(Dot3(p1, v), 0.0f, 1e-6f);
        EXPECT_NEAR(Length(p1), 1.0f, 1e-6f);
        EXPECT_TRUE(VecNear(Cross(p1, p2), v, 2e-6f, 3));
    }
}

TEST(Angle, RotationStepsTurnTowardTheOtherVector)
{
    SVec4 out;
    VecSlerp(out, {2, 0, 0, 0}, {0, 4, 0, 0}, {0.5f, 0, 0, 0});
    EXPECT_TRUE(VecNear(out, {2.1213203f, 2.1213203f, 0, 0}, 2e-6f));
    VecSlerp(out, g_vecZero, {0, 4, 0, 2}, {0.5f, 0, 0, 0});
    EXPECT_TRUE(VecNear(out, {0, 2, 0, 1}, 0.0f));
    // Opposite directions turn about a perpendicular axis.
    VecSlerp(out, {1, 0, 0, 0}, {-1, 0, 0, 0}, {0.5f, 0, 0, 0});
    EXPECT_NEAR(Length(out), 1.0f, 1e-6f);
    // acos near -1 magnifies the estimate's rounding of the unit vectors.
    EXPECT_NEAR(out.x, 0.0f, 5e-4f);

    RotateVecByScaledAngle(out, {2, 0, 0, 5}, {0, 1, 0, 0}, {0.5f, 0, 0, 0});
    EXPECT_TRUE(VecNear(out, {s_flSqrt2, s_flSqrt2, 0, 0}, 2e-6f));

    const SApproachParams params = {1.0f, 0.0f, 0.0f, 0.0f};
    RotateVecApproach(out, {0, 1, 0, 0}, {3, 0, 0, 9}, 0.5f, params);
    const float flLeft = g_flPi / 2 - 0.5f; // angle still to go, measured from the target
    EXPECT_TRUE(VecNear(out, {3 * std::cos(flLeft), 3 * std::sin(flLeft), 0, 0}, 4e-6f));
}

TEST(Angle, MovePointApproachStepsAlongTheLine)
{
    const SApproachParams params = {2.0f, 0.0f, 0.5f, 0.0f};
    SVec4 out, vel;
    MovePointApproach(out, {1, 1, 1, 1}, {1, 1, 1, 1}, 0.1f, params, &vel);
    EXPECT_TRUE(VecNear(out, {1, 1, 1, 1}, 0.0f));
    EXPECT_TRUE(VecNear(vel, g_vecZero, 0.0f));

    MovePointApproach(out, {0, 0, 0, 1}, {0, 30, 40, 1}, 0.1f, params, &vel);
    EXPECT_TRUE(VecNear(out, {0, 0.12f, 0.16f, 1}, 1e-6f));
    EXPECT_TRUE(VecNear(vel, {0, 1.2f, 1.6f, 0}, 1e-6f, 3));
    MovePointApproach(out, {0, 0, 0, 1}, {0, 30, 40, 1}, 0.1f, params, nullptr);
}

TEST(Angle, MovePointApproachDampedBrakesSidewaysDrift)
{
    const SApproachParams params = {2.0f, 0.0f, 0.5f, 4.0f};
    SVec4 out, vel;
    // Moving sideways at 1 while the target lies ahead along x.
    MovePointApproachDamped(out, {0, 0, 0, 0}, {0, 1, 0, 0}, {100, 0, 0, 0}, 0.1f, params, &vel);
    // Toward: from rest, limited to accel 4: 0.5 * 4 * 0.01 = 0.02, speed 0.4.
    // Sideways: from 1 toward 0, limited to 4: 0.1 - 0.02 = 0.08, speed 0.6.
    EXPECT_TRUE(VecNear(out, {0.02f, 0.08f, 0, 0}, 1e-6f, 3));
    EXPECT_TRUE(VecNear(vel, {0.4f, 0.6f, 0, 0}, 1e-6f, 3));

    MovePointApproachDamped(out, {5, 0, 0, 0}, {3, 0, 0, 0}, {5, 0, 0, 0}, 0.1f, params, &vel);
    EXPECT_TRUE(VecNear(out, {5, 0, 0, 0}, 0.0f));
    EXPECT_TRUE(VecNear(vel, g_vecZero, 0.0f));
}
