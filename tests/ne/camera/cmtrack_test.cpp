#include "ne/camera/cmtrack.h"
#include "ne/object/so.h"
#include "tests/ne/camera/camerafixture.h"

#include <gtest/gtest.h>

namespace {

using CmTrack = SCameraFixture;

constexpr int32_t kcTickSecond = 1440;

SVec4 Splat(float f)
{
    return {f, f, f, f};
}

TEST_F(CmTrack, RetargetWithinTheSettleDistanceSettlesAtOnce)
{
    SCmTrack track;
    track.SetImmediate(Splat(5.0f));
    track.Retarget(Splat(5.00005f), 2.0f, 3.0f, 0);
    // No delay and no duration are kept: the track is at its target now.
    const int32_t now = track.TickNow();
    EXPECT_EQ(track.tickStart, now);
    EXPECT_EQ(track.tickEnd, now);
    EXPECT_FLOAT_EQ(track.Evaluate().x, 5.00005f);
    EXPECT_FLOAT_EQ(track.tangentStart.x, 0.0f);
}

TEST_F(CmTrack, CurveShorterThanATickOf120JumpsAtItsEnd)
{
    SCmTrack track;
    track.SetImmediate(Splat(0.0f));
    track.Retarget(Splat(10.0f), 0.0f, 1.0f / 240.0f, 0);
    ASSERT_EQ(track.tickEnd - track.tickStart, 6);
    CmTrack::Advance(CLOCKK_Game, 3);
    EXPECT_FLOAT_EQ(track.Evaluate().x, 0.0f);
    CmTrack::Advance(CLOCKK_Game, 3);
    EXPECT_FLOAT_EQ(track.Evaluate().x, 10.0f);
}

// Moves of one second from 0 to 100, read a quarter of the way and at the end.
struct SMoveCase
{
    const char *name;
    uint32_t grf;
    float valueQuarter; // expected value at t = 0.25
    float rateEnd;      // expected rate at the end tick (per normalised time)
};

class CmTrackMoves : public SCameraFixture, public ::testing::WithParamInterface<SMoveCase>
{
};

TEST_P(CmTrackMoves, FlagsShapeTheMove)
{
    const SMoveCase &mc = GetParam();
    SCmTrack track;
    track.SetImmediate(Splat(0.0f));
    track.Retarget(Splat(100.0f), 0.0f, 1.0f, mc.grf);
    Advance(CLOCKK_Game, kcTickSecond / 4);
    EXPECT_NEAR(track.Evaluate().x, mc.valueQuarter, 1e-3f);
    Advance(CLOCKK_Game, kcTickSecond * 3 / 4);
    SVec4 value, rate;
    track.EvaluateWithRate(&value, &rate);
    EXPECT_FLOAT_EQ(value.x, 100.0f);
    EXPECT_NEAR(rate.x, mc.rateEnd, 1e-3f);
}

// No flags: both tangents are the whole move, so the value runs linearly. Ease out starts at
// twice the speed and stops. Keeping the (absent) motion starts from rest.
INSTANTIATE_TEST_SUITE_P(Flags, CmTrackMoves,
                         ::testing::Values(SMoveCase{"Linear", 0, 25.0f, 100.0f},
                                           SMoveCase{"EaseOut", kfCmTrackEaseOut, 43.75f, 0.0f},
                                           SMoveCase{"FromRest", kfCmTrackKeepMotion, 8.59375f, 150.0f}),
                         [](const ::testing::TestParamInfo<SMoveCase> &info) { return info.param.name; });

TEST_F(CmTrack, KeepingTheMotionCarriesTheRateIntoTheNewCurve)
{
    SCmTrack track;
    track.SetImmediate(Splat(0.0f));
    track.Retarget(Splat(100.0f), 0.0f, 1.0f, 0); // linear: 100 per second
    Advance(CLOCKK_Game, kcTickSecond / 2);
    track.Retarget(Splat(0.0f), 0.0f, 2.0f, kfCmTrackKeepMotion);
    EXPECT_NEAR(track.valueStart.x, 50.0f, 1e-3f);
    // 100 per second over the new two seconds.
    EXPECT_NEAR(track.tangentStart.x, 200.0f, 1e-2f);
}

TEST_F(CmTrack, ClockKindsPickTheCameraAndFrameClocks)
{
    for (int32_t kind : {0, 1, 2, 3}) {
        SCmTrack track;
        track.clockKind = kind;
        track.SetImmediate(Splat(0.0f));
        track.Retarget(Splat(1.0f), 0.0f, 1.0f, 0);
        // Only the clock the kind picks moves the track.
        const clockk clk = kind == 1 ? CLOCKK_Unslowed : kind == 2 ? CLOCKK_Frame : CLOCKK_Game;
        for (int i = 0; i < CLOCKK_Max; ++i)
            if (i != clk)
                Advance(clockk(i), kcTickSecond);
        EXPECT_FLOAT_EQ(track.Evaluate().x, 0.0f) << "kind " << kind;
        Advance(clk, kcTickSecond);
        EXPECT_FLOAT_EQ(track.Evaluate().x, 1.0f) << "kind " << kind;
    }
}

TEST_F(CmTrack, LookAtBlendsToANewTargetAndFreezesWhenItDies)
{
    CXo xoA, xoB;
    xoA.SetPosWorld({100.0f, 0.0f, 0.0f, 1.0f});
    xoB.SetPosWorld({0.0f, 100.0f, 0.0f, 1.0f});
    SCmLookAt lookat;
    lookat.SetTarget(&xoA, {}, 1.0f); // from nothing: settled at once
    EXPECT_FLOAT_EQ(lookat.LookPoint().x, 100.0f);
    lookat.SetTarget(&xoB, {}, 1.0f); // object to object: blends from the old look point
    EXPECT_FLOAT_EQ(lookat.LookPoint().x, 100.0f);
    Advance(CLOCKK_Game, kcTickSecond);
    EXPECT_FLOAT_EQ(lookat.LookPoint().y, 100.0f);
    xoB.referrers.DetachReferrers(&xoB);
    EXPECT_EQ(lookat.plo, nullptr);
    EXPECT_FLOAT_EQ(lookat.LookPoint().y, 100.0f);
}

} // namespace
