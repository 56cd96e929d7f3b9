#include "ne/math/motionprofile.h"
#include "ne/math/scalar.h"
#include "ne/math/vec.h"

#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>

namespace {

SMotionSegments SolveFastest(CMotionProfile &profile, float x0, float r0, float x1, float r1)
{
    SMotionSegments seg = {};
    profile.pfnSolve(&profile, x0, r0, x1, r1, &seg);
    return seg;
}

struct SPhaseCase
{
    const char *pszName;
    float fMaxSpeed, fArriveAccel, fAccel;
    float x0, r0, x1;
    // Expected phases.
    float fStartSpeed, fTime1, fAccel1, fCruiseTime, fTime3, fAccel3;
};

} // namespace

TEST(MotionProfile, FastestProfilesHaveTheExpectedPhases)
{
    const SPhaseCase aCase[] = {
        {"full from rest", 2, 1, 2, 0, 0, 10, 0, 1, 2, 3.5f, 2, -1},
        {"full overspeeding start", 2, 1, 2, 0, 6, 1, 6, 4, -2, 2.5f, 2, 1},
        {"arrive cruising", 2, 1, 0, 0, 0, 10, 2, 0, 0, 4, 2, -1},
        {"arrive short", 2, 1, 0, 0, 0, 0.5f, 1, 0, 0, 0, 1, -1},
        {"arrive backwards", 2, 1, 0, 10, 0, 0, -2, 0, 0, 4, 2, 1},
        {"speed", 2, 0, 0, 0, 5, 10, 2, 0, 0, 5, 0, 0},
        {"speed backwards", 2, 0, 0, 10, 0, 0, -2, 0, 0, 5, 0, 0},
    };
    for (const SPhaseCase &c : aCase) {
        SCOPED_TRACE(c.pszName);
        CMotionProfile profile(c.fMaxSpeed, c.fArriveAccel, c.fAccel, 0);
        const SMotionSegments seg = SolveFastest(profile, c.x0, c.r0, c.x1, 0);
        EXPECT_EQ(seg.fStart, c.x0);
        EXPECT_NEAR(seg.fStartSpeed, c.fStartSpeed, 1e-5f);
        EXPECT_NEAR(seg.fTime1, c.fTime1, 1e-5f);
        EXPECT_NEAR(seg.fAccel1, c.fAccel1, 1e-5f);
        EXPECT_NEAR(seg.fCruiseTime, c.fCruiseTime, 1e-5f);
        EXPECT_NEAR(seg.fTime3, c.fTime3, 1e-5f);
        EXPECT_NEAR(seg.fAccel3, c.fAccel3, 1e-5f);
    }

    CMotionProfile profile(2, 1, 2, 0);
    float duration = 0;
    EXPECT_NEAR(MotionProfileTotalTime(&profile, 0, 0, 10, 0, &duration), 6.5f, 1e-5f);
    EXPECT_NEAR(duration, 6.5f, 1e-5f);
    EXPECT_NEAR(MotionProfileTotalTime(&profile, 0, 6, 1, 0, nullptr), 8.5f, 1e-5f);
}

TEST(MotionProfile, ValidationRaisesAndFillsAccelerations)
{
    struct SCase
    {
        float fMaxSpeed, fArriveAccel, fAccel, fMaxTime;
        float fMaxSpeedOut, fArriveAccelOut, fAccelOut, fMaxTimeOut;
    };
    const SCase aCase[] = {
        {3, 4, 4, 0, 3, 4, 5, 0},     {3, 0, 10, 0, 3, 8, 10, 0},       {3, 6, 2, 0, 3, 6, 7.5f, 0},
        {-1, -2, -3, -4, 0, 0, 0, 0}, {NAN, NAN, NAN, NAN, 0, 0, 0, 0}, {5, 1, 0, 2, 5, 1, 0, 2},
    };
    for (const SCase &c : aCase) {
        CMotionProfile profile(c.fMaxSpeed, c.fArriveAccel, c.fAccel, c.fMaxTime);
        EXPECT_EQ(profile.fMaxSpeed, c.fMaxSpeedOut);
        EXPECT_EQ(profile.fArriveAccel, c.fArriveAccelOut);
        EXPECT_EQ(profile.fAccel, c.fAccelOut);
        EXPECT_EQ(profile.fMaxTime, c.fMaxTimeOut);
        EXPECT_EQ(profile.fCacheSpeed, FLT_MAX);
    }
}

TEST(MotionProfile, InitFromRecordDerivesTheArrivalRate)
{
    CMotionProfile profile;
    profile.InitFromRecord({6, 2, 2, 0});
    EXPECT_EQ(profile.fMaxSpeed, 6.0f);
    EXPECT_NEAR(profile.fArriveAccel, 2.0f, 1e-5f);
    EXPECT_EQ(profile.fAccel, 0.0f);
    // Arrive mode: the rate jumps straight to the speed limit.
    EXPECT_NEAR(SolveFastest(profile, 0, 0, 100, 0).fStartSpeed, 6.0f, 1e-5f);
}

TEST(MotionProfile, SettledOrSnappingProfilesReturnTheTargetAtOnce)
{
    struct SCase
    {
        float fMaxSpeed, fArriveAccel, fAccel;
        float x0, r0;
    };
    const SCase aCase[] = {
        {2, 1, 2, 10.00005f, 0.00005f}, // full, within 1e-4
        {2, 1, 0, 9.99995f, -0.00005f}, // arrive, within 1e-4
        {0, 0, 0, -40, 3},              // snap
    };
    for (const SCase &c : aCase) {
        CMotionProfile profile(c.fMaxSpeed, c.fArriveAccel, c.fAccel, 0);
        float x = 0, v = 0, duration = -1;
        profile.Solve(c.x0, c.r0, 10, 0, 0, &x, &v, &duration);
        EXPECT_EQ(duration, 0.0f);
        EXPECT_EQ(x, 10.0f);
        EXPECT_EQ(v, 0.0f);
    }

    // A cleared profile has no limits and must not call through a null solver.
    CMotionProfile profile(2, 1, 2, 0);
    profile.Clear();
    EXPECT_EQ(profile.fAccel, 0.0f);
    float x = 0, duration = -1;
    profile.Solve(0, 0, 7, 1, 0.1f, &x, nullptr, &duration);
    EXPECT_EQ(x, 7.0f);
    EXPECT_EQ(duration, 0.0f);
}

TEST(MotionProfile, SpeedModeMovesAtTheLimitAndTakesTheTargetRateOnlyAtTheEnd)
{
    CMotionProfile profile(2, 0, 0, 0);
    float x, v, duration;
    profile.Solve(0, 0, 10, 3, 1, &x, &v, &duration);
    EXPECT_FLOAT_EQ(x, 2);
    EXPECT_FLOAT_EQ(v, 2);
    EXPECT_FLOAT_EQ(duration, 5);
    profile.Solve(0, 0, 10, 3, 5, &x, &v, &duration);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(v, 3);
}

// Samples the fastest profile densely: it ends on the target state and keeps
// within the speed limit once any excess start rate has been shed.
TEST(MotionProfile, FullProfilesEndOnTheTargetWithinTheLimits)
{
    const float fMaxSpeed = 3, fArrive = 2, fAccel = 4;
    CMotionProfile profile(fMaxSpeed, fArrive, fAccel, 0);
    struct SCase
    {
        float x0, r0, x1, r1;
    };
    const SCase aCase[] = {
        {0, 0, 10, 0}, {0, 0, -10, 0}, {0, 2, 0.5f, 0}, {0, -3, 1, 1},    {5, 0, 4, -2},
        {0, 5, 20, 1}, {0, -6, -2, 0}, {3, 1, 3, -1},   {0, 0, 0.01f, 0}, {-2, 2.9f, 8, 2.9f},
    };
    for (const SCase &c : aCase) {
        SCOPED_TRACE(testing::Message() << c.x0 << " " << c.r0 << " -> " << c.x1 << " " << c.r1);
        const SMotionSegments seg = SolveFastest(profile, c.x0, c.r0, c.x1, c.r1);
        const float duration = MotionSegmentsDuration(seg);
        ASSERT_TRUE(std::isfinite(duration));
        EXPECT_GE(seg.fTime1, 0.0f);
        EXPECT_GE(seg.fCruiseTime, 0.0f);
        EXPECT_GE(seg.fTime3, 0.0f);
        EXPECT_LE(std::fabs(seg.fAccel1), fAccel);
        EXPECT_LE(std::fabs(seg.fAccel3), fArrive);
        float x, v;
        SampleMotionSegments(seg, duration, &x, &v);
        EXPECT_NEAR(x, c.x1, 1e-3f);
        EXPECT_NEAR(v, c.r1, 1e-3f);
        const float tShed = std::fabs(c.r0) > fMaxSpeed ? seg.fTime1 : 0.0f;
        for (int i = 0; i <= 100; ++i) {
            const float t = duration * float(i) / 100;
            SampleMotionSegments(seg, t, &x, &v);
            if (t >= tShed) {
                EXPECT_LE(std::fabs(v), fMaxSpeed + 1e-4f) << "at " << t;
            }
        }
    }
}

TEST(MotionProfile, SolveSamplesTheProfileUntilItsDuration)
{
    CMotionProfile profile(2, 1, 2, 0);
    struct SCase
    {
        float dt, x, v;
    };
    // 1 s at +2, cruise at 2 to t = 4.5, then -1 to rest at 6.5.
    const SCase aCase[] = {
        {0, 0, 0}, {0.5f, 0.25f, 1}, {1, 1, 2}, {3, 5, 2}, {5.5f, 9.5f, 1}, {6.5f, 10, 0}, {100, 10, 0},
    };
    for (const SCase &c : aCase) {
        float x, v, duration;
        profile.Solve(0, 0, 10, 0, c.dt, &x, &v, &duration);
        EXPECT_NEAR(x, c.x, 1e-5f) << c.dt;
        EXPECT_NEAR(v, c.v, 1e-5f) << c.dt;
        EXPECT_NEAR(duration, 6.5f, 1e-5f);
    }
}

TEST(MotionProfile, TimeLimitStretchesTheMoveToExactlyTheLimit)
{
    struct SCase
    {
        float fMaxSpeed, fArriveAccel, fAccel;
        float x0, r0, x1, r1;
    };
    const SCase aCase[] = {
        {2, 1, 2, 0, 0, 10, 0},    // full
        {2, 1, 2, 0, 1, -3, 0.5f}, // full, start rate away from the target
        {2, 1, 0, 0, 0, 10, 0},    // arrive
        {2, 0, 0, 0, 0, 10, 0},    // speed
    };
    const float fMaxTime = 3;
    for (const SCase &c : aCase) {
        CMotionProfile profile(c.fMaxSpeed, c.fArriveAccel, c.fAccel, fMaxTime);
        float x, v, duration;
        profile.Solve(c.x0, c.r0, c.x1, c.r1, 0, &x, &v, &duration);
        EXPECT_FLOAT_EQ(duration, fMaxTime);
        EXPECT_EQ(x, c.x0);
        // Just before the limit the state is close to the target.
        profile.Solve(c.x0, c.r0, c.x1, c.r1, fMaxTime - 1e-3f, &x, &v, &duration);
        EXPECT_NEAR(x, c.x1, 0.02f);
        if (c.fArriveAccel != 0) {
            EXPECT_NEAR(v, c.r1, 0.02f);
        }
    }
}

TEST(MotionProfile, SolveWithTimeLimitReachesTheTargetAtT)
{
    struct SCase
    {
        float fMaxSpeed, fArriveAccel, fAccel;
    };
    const SCase aCase[] = {{2, 1, 2}, {2, 1, 0}, {2, 0, 0}};
    for (const SCase &c : aCase) {
        CMotionProfile profile(c.fMaxSpeed, c.fArriveAccel, c.fAccel, 0);
        const bool fMatchesRate = c.fArriveAccel != 0;
        const float r1 = fMatchesRate ? 0.5f : 0.0f;
        float x, v;
        profile.SolveWithTimeLimit(4, 1, 0, 9, r1, 4 - 1e-4f, &x, &v);
        EXPECT_NEAR(x, 9, 1e-3f);
        if (fMatchesRate) {
            EXPECT_NEAR(v, r1, 1e-3f);
        }
        profile.SolveWithTimeLimit(4, 1, 0, 9, r1, 4, &x, &v);
        EXPECT_EQ(x, 9);
        EXPECT_EQ(v, r1);
        // No time to move in: the target rather than a division by zero.
        profile.SolveWithTimeLimit(0, 1, 0, 9, r1, -1, &x, &v);
        EXPECT_EQ(x, 9);
        EXPECT_EQ(v, r1);
    }
    // Snap mode holds the target value for T.
    CMotionProfile snap(0, 0, 0, 0);
    float x, v;
    snap.SolveWithTimeLimit(2, 0, 0, 5, 1, 1, &x, &v);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(v, 0);
}

TEST(MotionProfile, ArriveModeAtTheTargetValueTakesTheTargetRateWithoutNegativeTime)
{
    CMotionProfile profile(2, 1, 0, 0);
    for (const float r1 : {1.0f, -1.0f}) {
        const SMotionSegments seg = SolveFastest(profile, 5, 0, 5, r1);
        EXPECT_GE(seg.fTime3, 0.0f);
        float x, v;
        const float duration = MotionSegmentsDuration(seg);
        EXPECT_GE(duration, 0.0f);
        SampleMotionSegments(seg, duration, &x, &v);
        EXPECT_NEAR(x, 5, 1e-5f);
        EXPECT_NEAR(v, r1, 1e-5f);
    }
}

TEST(MotionProfile, ReinitDropsTheArrivalCache)
{
    CMotionProfile profile(2, 1, 0, 0);
    EXPECT_NEAR(SolveFastest(profile, 0, 0, 10, 0).fTime3, 2, 1e-5f);
    EXPECT_EQ(profile.fCacheSpeed, 0.0f);
    profile.Reinit(2, 4, 0, 0);
    EXPECT_EQ(profile.fCacheSpeed, FLT_MAX);
    const SMotionSegments seg = SolveFastest(profile, 0, 0, 10, 0);
    EXPECT_NEAR(seg.fTime3, 0.5f, 1e-5f);
    EXPECT_NEAR(seg.fAccel3, -4, 1e-5f);
}

TEST(MotionProfile, SolveAngularTurnsTheShorterWayThroughPi)
{
    CMotionProfile profile(2, 1, 2, 0);
    float angle, rate, duration;
    profile.SolveAngular(3.0f, 0, -3.0f, 0, 0.1f, &angle, &rate, &duration);
    EXPECT_GT(angle, 3.0f);
    EXPECT_GT(rate, 0.0f);
    // The move is 2 pi - 6 long, not 6.
    float durationDirect;
    MotionProfileTotalTime(&profile, 0, 0, g_flTwoPi - 6.0f, 0, &durationDirect);
    EXPECT_NEAR(duration, durationDirect, 1e-4f);

    // Past the crossing the angle comes back wrapped.
    profile.SolveAngular(3.0f, 0, -3.0f, 0, duration * 0.75f, &angle, &rate, &duration);
    EXPECT_LT(angle, -3.0f);
    profile.SolveAngular(3.0f, 0, -3.0f, 0, duration, &angle, &rate, &duration);
    EXPECT_NEAR(angle, -3.0f, 1e-5f);

    // A fast spin is measured from where it would come to rest: 3 rad/s under
    // 2 rad/s^2 rests 2.25 rad on, past the target at 1.5, so it turns back.
    profile.SolveAngular(0, 3, 1.5f, 0, 1e-3f, &angle, &rate, &duration);
    EXPECT_LT(rate, 3.0f);
}
