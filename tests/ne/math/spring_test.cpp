#include "ne/math/scalar.h"
#include "ne/math/spring.h"
#include "tests/ne/math/vec_expect.h"

#include <cmath>
#include <gtest/gtest.h>

using mathtest::VecNear;

namespace {

// Reference: RK4 integration of x'' = -2 zeta w (x - xt)' - w^2 (x - xt)
// with xt moving at vt.
void IntegrateSpring(float w, float zeta, float dt, double &x, double &v, double xt, double vt)
{
    const int cStep = 20000;
    const double h = dt / static_cast<double>(cStep);
    auto acc = [&](double t, double px, double pv) {
        return -2.0 * zeta * w * (pv - vt) - double(w) * w * (px - (xt + vt * t));
    };
    for (int i = 0; i < cStep; ++i) {
        const double t = i * h;
        const double k1x = v, k1v = acc(t, x, v);
        const double k2x = v + 0.5 * h * k1v, k2v = acc(t + 0.5 * h, x + 0.5 * h * k1x, v + 0.5 * h * k1v);
        const double k3x = v + 0.5 * h * k2v, k3v = acc(t + 0.5 * h, x + 0.5 * h * k2x, v + 0.5 * h * k2v);
        const double k4x = v + h * k3v, k4v = acc(t + h, x + h * k3x, v + h * k3v);
        x += h / 6 * (k1x + 2 * k2x + 2 * k3x + k4x);
        v += h / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
    }
}

} // namespace

TEST(Spring, DamperStepMatchesIntegrationInEveryRegime)
{
    for (float zeta : {0.0f, 0.3f, 1.0f, 2.5f}) {
        for (float dt : {0.016f, 0.25f}) {
            const SSpringParams params = {6.0f, zeta};
            float x, v;
            SpringDamperStep(params, dt, 2.0f, -1.0f, 5.0f, 0.5f, x, v);
            double xr = 2.0, vr = -1.0;
            IntegrateSpring(6.0f, zeta, dt, xr, vr, 5.0, 0.5);
            EXPECT_NEAR(x, xr, 2e-4) << zeta << " " << dt;
            EXPECT_NEAR(v, vr, 2e-3) << zeta << " " << dt;
            float x2, v2;
            StepSpring(params, dt, 2.0f, -1.0f, 5.0f, 0.5f, x2, v2);
            EXPECT_EQ(x, x2);
            EXPECT_EQ(v, v2);
        }
    }
}

TEST(Spring, DamperStepAtRestOnTargetMovesWithTarget)
{
    float x, v;
    SpringDamperStep({4.0f, 1.0f}, 0.1f, 3.0f, 2.0f, 3.0f, 2.0f, x, v);
    EXPECT_FLOAT_EQ(x, 3.2f);
    EXPECT_FLOAT_EQ(v, 2.0f);
    // Without a frequency there is no force, not a division by zero.
    for (float zeta : {0.5f, 1.0f, 2.0f}) {
        SpringDamperStep({0.0f, zeta}, 0.5f, 1.0f, 2.0f, 10.0f, 0.0f, x, v);
        EXPECT_FLOAT_EQ(x, 2.0f);
        EXPECT_FLOAT_EQ(v, 2.0f);
    }
}

TEST(Spring, VectorAndRelativeStepsRunPerLane)
{
    const SSpringParams params = {5.0f, 0.7f};
    const SVec4 x = {1, 2, 3, 4}, v = {0, -1, 1, 0}, xt = {4, 3, 2, 1}, vt = {0, 0, 1, 0};
    SVec4 xo, vo;
    SpringDamperStepVec(params, 0.1f, x, v, xt, vt, xo, vo);
    for (int i = 0; i < 4; ++i) {
        float xs, vs;
        SpringDamperStep(params, 0.1f, (&x.x)[i], (&v.x)[i], (&xt.x)[i], (&vt.x)[i], xs, vs);
        EXPECT_EQ((&xo.x)[i], xs);
        EXPECT_EQ((&vo.x)[i], vs);
    }
    StepSpringVec(params, 0.1f, x, v, xt, vt, xo, vo);

    // From 3 toward -3 the relative spring moves through pi.
    SpringDamperStepRelative(params, 0.1f, {3, 0, 0, 0}, g_vecZero, {-3, 0, 0, 0}, g_vecZero, xo, vo);
    EXPECT_GT(xo.x, 3.0f);
    EXPECT_GT(vo.x, 0.0f);
}

TEST(Spring, ApproachCruisesThenBrakesOntoTarget)
{
    const SApproachParams params = {2.0f, 0.0f, 1.0f, 0.0f}; // braking distance 1
    float v = 0;
    // Far from the target: exactly speed max * dt.
    EXPECT_FLOAT_EQ(SpringApproach(0.0f, 10.0f, 0.5f, params, &v), 1.0f);
    EXPECT_FLOAT_EQ(v, 2.0f);
    EXPECT_FLOAT_EQ(SpringApproach(10.0f, 0.0f, 0.5f, params, &v), 9.0f);
    EXPECT_FLOAT_EQ(v, -2.0f);
    // 1.5 away: 0.25 s at full speed, then 0.25 s of the 1 s ramp (k = 1):
    // 0.75 s left, 0.5625 to go at speed 1.5.
    EXPECT_NEAR(SpringApproach(0.0f, 1.5f, 0.5f, params, &v), 1.5f - 0.5625f, 1e-5f);
    EXPECT_NEAR(v, 1.5f, 1e-5f);
    // A long step arrives with the end speed, never past the target.
    EXPECT_EQ(SpringApproach(0.0f, 1.5f, 5.0f, params, &v), 1.5f);
    EXPECT_EQ(v, 0.0f);

    EXPECT_EQ(SpringApproach(3.0f, 10.0f, 1.0f, {0.0f, 0.0f, 1.0f, 0.0f}, &v), 3.0f);
    EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(SpringApproach(3.0f, 10.0f, 1.0f, {0.99e-4f, 0.0f, 1.0f, 0.0f}, &v), 3.0f);
    // Without a ramp the value lands on the target once the step reaches it.
    EXPECT_EQ(SpringApproach(0.0f, 1.0f, 1.0f, {10.0f, 0.0f, 0.0f, 0.0f}, &v), 1.0f);
    EXPECT_EQ(v, 0.0f);
    // Constant speed on the ramp (end speed = max speed) is linear, not a NaN.
    EXPECT_NEAR(SpringApproach(0.0f, 1.0f, 0.25f, {2.0f, 2.0f, 1.0f, 0.0f}, &v), 0.5f, 1e-6f);
    EXPECT_EQ(v, 2.0f);
}

TEST(Spring, ApproachClampedLimitsAcceleration)
{
    const SApproachParams params = {10.0f, 0.0f, 1.0f, 2.0f};
    float v = 0;
    // From rest the approach wants speed 10; the limit allows 2 * 0.5.
    EXPECT_FLOAT_EQ(SpringApproachClamped(0.0f, 0.0f, 100.0f, 0.5f, params, &v), 0.25f);
    EXPECT_FLOAT_EQ(v, 1.0f);
    // Moving away at 5: the velocity may only fall by 1.
    EXPECT_FLOAT_EQ(SpringApproachClamped(0.0f, -5.0f, 100.0f, 0.5f, params, &v), -2.5f + 0.25f);
    EXPECT_FLOAT_EQ(v, -4.0f);
    // Within the limit the plain approach stands.
    EXPECT_FLOAT_EQ(SpringApproachClamped(0.0f, 10.0f, 100.0f, 0.5f, params, &v), 5.0f);
    EXPECT_FLOAT_EQ(v, 10.0f);
}

TEST(Spring, AngleApproachTakesTheShorterWay)
{
    const SApproachParams params = {1.0f, 0.0f, 0.0f, 0.0f};
    float v = 0;
    const float a = SpringApproachAngle(3.0f, -3.0f, 0.1f, params, &v);
    EXPECT_NEAR(a, 3.1f, 1e-6f);
    EXPECT_GT(v, 0.0f);
    EXPECT_NEAR(SpringApproachAngle(3.1f, -3.1f, 1.0f, params, nullptr), -3.1f, 1e-5f);
    EXPECT_NEAR(SpringApproachAngleClamped(3.0f, 0.0f, -3.0f, 0.1f, {1.0f, 0.0f, 0.0f, 2.0f}, &v),
                3.0f + 0.5f * 2.0f * 0.01f, 1e-6f);
    EXPECT_NEAR(v, 0.2f, 1e-6f);
}

TEST(Spring, ApproachVecBrakesPerLane)
{
    SVec4 out, vel;
    // Lane x far away (cruise), y within braking reach, z on target.
    SpringApproachVec(out, {0, 0, 5, 0}, {100, -1, 5, 0}, 0.1f, 3.0f, 0.0f, 2.0f, &vel);
    EXPECT_NEAR(out.x, 0.3f, 1e-5f);
    EXPECT_NEAR(vel.x, 3.0f, 1e-5f);
    // y: 1 away, brake time sqrt(2 * 2 * 1) / 2 = 1; after 0.1 s, 0.9 s left: 0.81 to go.
    EXPECT_NEAR(out.y, -1.0f + 0.81f, 1e-5f);
    EXPECT_NEAR(vel.y, -1.8f, 1e-5f);
    EXPECT_EQ(out.z, 5.0f);
    EXPECT_EQ(vel.z, 0.0f);
}

TEST(Spring, TimeToDistanceAgreesWithSteppingTheApproach)
{
    const SApproachParams params = {3.0f, 0.5f, 0.8f, 0.0f};
    for (float dist : {0.2f, 1.0f, 1.4f, 7.0f}) {
        float speed;
        const float t = TimeToDistanceWithAccel(2.0f, 2.0f - dist, params, &speed);
        EXPECT_LT(speed, 0.0f);
        float x = 0.0f, tSim = 0.0f;
        const float dt = 1e-3f;
        while (x < dist && tSim < 100.0f) {
            x = SpringApproach(x, dist, dt, params, nullptr);
            tSim += dt;
        }
        EXPECT_NEAR(t, tSim, 2e-3f) << dist;
    }
    float speed;
    EXPECT_NEAR(TimeToDistanceWithAccel(0, 10, params, &speed), (10.0f - 1.4f) / 3.0f + 0.8f, 1e-5f);
    EXPECT_EQ(speed, 3.0f);
}

TEST(Spring, ApproachFeasibleFindsTheCruisingSpeed)
{
    float value = -1;
    // 10 m in 4 s ending at 1 m/s, changing speed at 2 m/s^2:
    // cruise v then brake: -v^2/2 + 9v - 20.5 = 0 -> v = 9 - sqrt(40).
    ASSERT_TRUE(FApproachFeasible(10.0f, 1.0f, 4.0f, 20.0f, 2.0f, 0.1f, value));
    EXPECT_NEAR(value, 9.0f - std::sqrt(40.0f), 1e-4f);
    // 2 m in 4 s ending at 1 m/s: slower than the end speed, then speed up.
    ASSERT_TRUE(FApproachFeasible(2.0f, 1.0f, 4.0f, 20.0f, 2.0f, 0.1f, value));
    EXPECT_NEAR(0.5f * value * value + 7.0f * value + 0.5f - 4.0f, 0.0f, 1e-4f);
    EXPECT_LT(value, 1.0f);
    // Too far for the time limit: the approach's speed over half a step.
    ASSERT_TRUE(FApproachFeasible(100.0f, 1.0f, 1.0f, 5.0f, 2.0f, 0.1f, value));
    EXPECT_NEAR(value, 5.0f, 1e-6f);
}

TEST(Spring, RampCoefficients)
{
    float aOut[4];
    RampCoefficients(aOut, 1.0f, 3.0f, 2.0f, 9.0f);
    // k = ((9 - 1) / 2 - 2) / 1 = 2
    EXPECT_FLOAT_EQ(aOut[0], 1.0f);
    EXPECT_FLOAT_EQ(aOut[1], 0.0f);
    EXPECT_FLOAT_EQ(aOut[2], 2.0f);
    EXPECT_FLOAT_EQ(aOut[3], 2.0f);
}

TEST(Spring, CubicRampKeepsSpeedInBoundsAndArrives)
{
    mathtest::SRandom rnd(1109);
    for (int i = 0; i < 2000; ++i) {
        const float speedMax = rnd.Float(0.5f, 5.0f);
        const float v = rnd.Float(-speedMax, speedMax);
        float x, vOut;
        CCubicRamp::Solve(rnd.Float(-10, 10), v, rnd.Float(-10, 10), rnd.Float(-1, 1), speedMax,
                          rnd.Float(0.5f, 5.0f), rnd.Float(0.5f, 20.0f), rnd.Float(0.001f, 0.1f), x, vOut);
        EXPECT_LE(std::fabs(vOut), speedMax * (1 + 1e-6f));
    }
    // Over-speed sheds at the change rate.
    float x, v;
    CCubicRamp::Solve(0, 10, 100, 0, 5, 2, 4, 0.5f, x, v);
    EXPECT_FLOAT_EQ(v, 8.0f);
    EXPECT_FLOAT_EQ(x, 4.0f);
    x = 0;
    v = 0;
    for (int i = 0; i < 2000; ++i)
        CCubicRamp::Solve(x, v, 5.0f, 0.0f, 2.0f, 1.0f, 10.0f, 0.01f, x, v);
    EXPECT_NEAR(x, 5.0f, 1e-2f);
    EXPECT_NEAR(v, 0.0f, 1e-2f);
}

TEST(Spring, AngularApproachWrapsAndTurnsTheShortWay)
{
    float a = 3.0f, r = 0.0f;
    SolveAngularApproachTime(a, r, -3.0f, 0.0f, 2.0f, 4.0f, 20.0f, 0.05f, a, r);
    EXPECT_GT(r, 0.0f); // toward pi, the shorter way
    for (int i = 0; i < 1000; ++i)
        SolveAngularApproachTime(a, r, -3.0f, 0.0f, 2.0f, 4.0f, 20.0f, 0.01f, a, r);
    EXPECT_NEAR(a, -3.0f, 1e-2f);
    // Spinning fast away from the target past the half turn keeps going round.
    a = 0.5f;
    r = 6.0f;
    SolveAngularApproachTime(a, r, 0.0f, 0.0f, 8.0f, 1.0f, 1.0f, 0.01f, a, r);
    EXPECT_GT(r, 0.0f);
}

TEST(Spring, ApexArcReachesApexAndEnd)
{
    SVec4 vel, acc;
    const SVec4 start = {0, 0, 0, 1}, end = {4, 2, 1, 1};
    ASSERT_TRUE(FSolveApexArc(start, end, 2.0f, 3.0f, vel, acc));
    const float tApex = -vel.z / acc.z;
    EXPECT_NEAR(vel.z * tApex + 0.5f * acc.z * tApex * tApex, 3.0f, 1e-3f);
    EXPECT_NEAR(vel.z * 2.0f + 0.5f * acc.z * 4.0f, 1.0f, 1e-3f);
    EXPECT_TRUE(VecNear(vel, {2, 1, vel.z, 0}, 1e-6f));

    EXPECT_FALSE(FSolveApexArc(start, {4, 2, 3.5f, 1}, 2.0f, 3.0f, vel, acc));
    EXPECT_TRUE(VecNear(vel, g_vecZero, 0.0f));
    EXPECT_TRUE(VecNear(acc, g_vecZero, 0.0f));
    EXPECT_FALSE(FSolveApexArc(start, end, 0.0f, 3.0f, vel, acc));
}

TEST(Spring, BallisticLaunchHitsTheTarget)
{
    SVec4 vel;
    EXPECT_FLOAT_EQ(SolveBallisticLaunch({0, 0, 10, 0}, 1.0f, -9.8f, vel), 14.0f);
    EXPECT_TRUE(VecNear(vel, {0, 0, 14, 0}, 1e-5f));
    EXPECT_FLOAT_EQ(SolveBallisticLaunch({0, 0, -10, 0}, 1.0f, -9.8f, vel), 1.0f);
    EXPECT_TRUE(VecNear(vel, {0, 0, -1, 0}, 0.0f));
    EXPECT_FLOAT_EQ(SolveBallisticLaunch({3, 4, 0, 0}, 2.0f, 0.0f, vel), 2.0f);
    EXPECT_TRUE(VecNear(vel, {1.2f, 1.6f, 0, 0}, 1e-6f));

    // Reachable: the lower arc passes through the target.
    const SVec4 p = {30, 40, 5, 0};
    const float s = SolveBallisticLaunch(p, 30.0f, -9.8f, vel);
    EXPECT_EQ(s, 30.0f);
    EXPECT_NEAR(Length(vel), 30.0f, 1e-4f);
    const float t = 50.0f / LengthXY(vel);
    EXPECT_NEAR(vel.z * t - 4.9f * t * t, 5.0f, 0.05f);
    // Out of reach: the speed rises to the least that reaches it.
    const float sMin = SolveBallisticLaunch(p, 5.0f, -9.8f, vel);
    EXPECT_NEAR(sMin, std::sqrt(9.8f * (Length(p) + 5.0f)), 1e-3f);
    const float t2 = 50.0f / LengthXY(vel);
    EXPECT_NEAR(vel.z * t2 - 4.9f * t2 * t2, 5.0f, 0.05f);
}

TEST(Spring, PlanArcMotionSplitsThePhases)
{
    const SDash dash = {0.0f, 4.0f, 2.0f, 10.0f};
    float tChange, tFull, tBrake;
    SVec4 vBrake, vStart, vEnd;
    // Already at the start velocity: no change, cruise, brake 1 s over 3 m.
    PlanArcMotion({4, 0, 0, 0}, dash, 2.0f, &tChange, &tFull, &tBrake, &vBrake, &vStart, &vEnd);
    EXPECT_NEAR(tChange, 0.0f, 1e-6f);
    EXPECT_NEAR(tFull, 7.0f / 4.0f, 1e-5f);
    EXPECT_NEAR(tBrake, 1.0f, 1e-6f);
    EXPECT_TRUE(VecNear(vStart, {4, 0, 0, 0}, 1e-6f));
    EXPECT_TRUE(VecNear(vEnd, {2, 0, 0, 0}, 1e-6f));
    // From rest: 2 s of change eat into the 1.75 s cruise and run into the braking.
    PlanArcMotion(g_vecZero, dash, 2.0f, &tChange, &tFull, &tBrake, &vBrake, nullptr, nullptr);
    EXPECT_EQ(tFull, 0.0f);
    EXPECT_GT(tChange, 1.75f);
    EXPECT_LT(tBrake, 1.0f);
    EXPECT_NEAR(tChange + tBrake, 2.75f, 1e-4f);
    // Too short to reach the start speed: braking only, from a lower start.
    PlanArcMotion({1, 0, 0, 0}, {0.0f, 4.0f, 2.0f, 1.0f}, 2.0f, nullptr, &tFull, &tBrake, nullptr, &vStart,
                  nullptr);
    EXPECT_EQ(tFull, 0.0f);
    EXPECT_NEAR(tBrake * tBrake + 2 * tBrake, 1.0f, 1e-5f);
    EXPECT_NEAR(vStart.x, 2 + 2 * tBrake, 1e-5f);
}

TEST(Spring, ParabolicFront)
{
    const SVec4 shape = {1.0f, 0.0f, 3.0f, 2.0f};
    EXPECT_FALSE(FPastParabolicFront({1, 0, 3, 0}, {5, 0, 0, 0}, {1, 0, 0, 0}));
    EXPECT_TRUE(FPastParabolicFront(shape, {1, 0, 0, 0}, {1, 0, 0, 0}));     // on the vertex
    EXPECT_FALSE(FPastParabolicFront(shape, {1.5f, 2, 0, 0}, {1, 0, 0, 0})); // front at 3 there
    EXPECT_TRUE(FPastParabolicFront(shape, {3, 2, 0, 0}, {1, 0, 0, 0}));
    EXPECT_FALSE(FPastParabolicFront(shape, {-3, 0, 0, 0}, {1, 0, 0, 0}));
    EXPECT_TRUE(FPastParabolicFrontBothSides(shape, {-3, 0, 0, 0}, {1, 0, 0, 0}));
}
