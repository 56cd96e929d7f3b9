#include "extern/padlib/padmotion.h"
#include "virtualpads.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace padlib;

namespace {

class PadMotionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        padtest::CalibrationValues(cal.v);
        ASSERT_TRUE(PadMotionCalibrate(&motion, cal, false));
    }

    // Runs one sample with the given raw rates; returns it.
    PadMotionSample Step(int16_t x, int16_t y, int16_t z, uint32_t ticks = 3000)
    {
        PadMotionSample s{};
        s.sensorTime = time += ticks;
        s.rawRate[0] = x;
        s.rawRate[1] = y;
        s.rawRate[2] = z;
        s.rawAccel[1] = 8192;
        PadMotionStep(&motion, &s, fHavePrev ? &prev : nullptr, false);
        prev = s;
        fHavePrev = true;
        return s;
    }

    void WarmUp()
    {
        for (int i = 0; i < kcWarmupSamples; ++i)
            Step(0, 0, 0);
    }

    PadCalibration cal{};
    PadMotion motion{};
    PadMotionSample prev{};
    bool fHavePrev = false;
    uint32_t time = 0;
};

TEST_F(PadMotionTest, WarmUpSamplesReportRest)
{
    for (int i = 0; i < kcWarmupSamples; ++i) {
        const PadMotionSample s = Step(5000, 0, 0);
        EXPECT_EQ(s.angularVelocity[0], 0.0f);
        EXPECT_EQ(s.acceleration[1], 1.0f);
        EXPECT_EQ(s.orientation[3], 1.0f);
    }
    const PadMotionSample s = Step(5000, 0, 0);
    // 5000 raw units of a sensor whose 8000 units are 540 degrees per second.
    EXPECT_NEAR(s.angularVelocity[0], 5000.0f / 8000.0f * 540.0f * 0.017453292f, 1e-3f);
    EXPECT_NEAR(s.acceleration[1], 1.0f, 1e-6f);
}

TEST_F(PadMotionTest, OrientationIntegratesTheRate)
{
    WarmUp();
    motion.tracker.fEnabled = false; // a steady turn would otherwise read as drift
    // 90 degrees per second about x for one second, in 1 ms steps of 3000 ticks.
    const int16_t raw = int16_t(90.0f / 540.0f * 8000.0f);
    PadMotionSample s{};
    for (int i = 0; i < 1000; ++i)
        s = Step(raw, 0, 0);
    // The quaternion of a quarter turn about x: (sin 45°, 0, 0, cos 45°).
    EXPECT_NEAR(s.orientation[0], std::sqrt(0.5f), 0.01f);
    EXPECT_NEAR(s.orientation[3], std::sqrt(0.5f), 0.01f);
}

TEST_F(PadMotionTest, EqualReferencesLeaveThePadWithoutMotion)
{
    PadCalibration bad = cal;
    bad.v[5] = bad.v[6] = 4000; // Y plus == Y minus
    PadMotion m{};
    EXPECT_FALSE(PadMotionCalibrate(&m, bad, false));
    bad.v[5] = bad.v[6] = bad.v[1] = 0; // both on the bias: no range
    EXPECT_FALSE(PadMotionCalibrate(&m, bad, false));
    EXPECT_FALSE(m.fCalibrationValid);
}

TEST(PadMotion, PreviousPadClockWrapsAt16Bits)
{
    PadCalibration cal{};
    padtest::CalibrationValues(cal.v);
    PadMotion m{};
    ASSERT_TRUE(PadMotionCalibrate(&m, cal, true));
    m.cWarmup = kcWarmupSamples;
    m.tracker.fEnabled = false;
    // A turn of 540 degrees per second for 10 ticks of 16/3 µs from 65530 to 4.
    PadMotionSample prev{}, s{};
    prev.sensorTime = 65530;
    s.sensorTime = 4;
    s.rawRate[2] = 8000;
    PadMotionStep(&m, &s, &prev, true);
    const float dt = 10 * 5.3333335f * 1e-6f;
    EXPECT_NEAR(s.orientation[2], dt * (540.0f * 0.017453292f) / 2.0f, 1e-6f);
}

TEST_F(PadMotionTest, BiasConvergesOnAStillPad)
{
    WarmUp();
    // Lying still with an offset of 3 raw units on x and -2 on z: the first full window
    // moves the bias to its mean and the pad then reads no rotation.
    PadMotionSample s{};
    for (int i = 0; i < kcBiasWindow; ++i)
        s = Step(3, 0, -2);
    EXPECT_FLOAT_EQ(motion.rateBias[0], 3.0f);
    EXPECT_FLOAT_EQ(motion.rateBias[2], -2.0f);
    s = Step(3, 0, -2);
    EXPECT_FLOAT_EQ(s.angularVelocity[0], 0.0f);
    EXPECT_FLOAT_EQ(s.angularVelocity[2], 0.0f);
}

TEST_F(PadMotionTest, StillWindowMovesTheBiasAtMostItsLimit)
{
    WarmUp();
    for (int i = 0; i < kcBiasWindow; ++i)
        Step(500, 0, 0);
    const float a = 8000.0f / 540.0f; // raw units per degree per second
    EXPECT_NEAR(motion.rateBias[0], 6.0f * a, 1e-3f);
}

TEST_F(PadMotionTest, QuietDriftMovesTheBiasOnlyAfterFourQuietWindowsOfSix)
{
    WarmUp();
    const float a = 8000.0f / 540.0f;
    // Held loosely: +-20 around 30 is not still (spread 800 > 2a^2) but quiet (< 18a^2).
    auto window = [&] {
        for (int i = 0; i < kcBiasWindow; ++i)
            Step(int16_t(i % 2 ? 50 : 10), 0, 0);
    };
    for (int w = 0; w < 5; ++w) {
        window();
        EXPECT_EQ(motion.rateBias[0], 0.0f) << "window " << w;
    }
    window();
    EXPECT_NEAR(motion.rateBias[0], 0.5f * a, 1e-3f);

    // Six busy windows (spread above the quiet threshold) never move it.
    const float before = motion.rateBias[0];
    for (int w = 0; w < 6; ++w)
        for (int i = 0; i < kcBiasWindow; ++i)
            Step(int16_t(i % 2 ? 400 : -400), 0, 0);
    EXPECT_EQ(motion.rateBias[0], before);
}

} // namespace
