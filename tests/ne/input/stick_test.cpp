#include "ne/core/frameclock.h"
#include "ne/input/stick.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>

namespace {

class StickTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ApplyStickResponseParams(0);
        ResetStick(m_pstick.get());
    }
    void TearDown() override { ApplyStickResponseParams(0); }

    // One sample per frame at 60 frames per second on both clocks.
    void Sample(uint8_t bx, uint8_t by)
    {
        const SStickStamp stamp = {m_tick, m_tick, nullptr};
        StickSample(m_pstick.get(), bx, by, stamp, &m_x, &m_y, &m_mag);
        m_tick += TICKS_PER_SECOND / 60;
    }

    std::unique_ptr<SStick> m_pstick = std::make_unique<SStick>();
    int32_t m_tick = 0;
    float m_x = 0.0f, m_y = 0.0f, m_mag = 0.0f;
};

} // namespace

TEST_F(StickTest, DeadZoneBoxHoldsTheEdgeAndLeavesOneBeyond)
{
    float x, y, mag;
    StickShape(*m_pstick, 127 + 20, 127, &x, &y, &mag);
    EXPECT_EQ(mag, 0.0f);
    StickShape(*m_pstick, 127 + 21, 127, &x, &y, &mag);
    EXPECT_GT(mag, 0.0f);
    EXPECT_GT(x, 0.0f);
}

TEST_F(StickTest, InnerRadiusFollowsTheResponseOptionAndIsCapped)
{
    struct Case
    {
        int option;
        uint8_t bDeadZone;
        float inMin;
    };
    const Case acase[] = {
        {0, 20, 20.0f / 127.0f},
        {2, 20, 0.315f},
        {0, 77, 0.6f},
        {0, 255, 0.6f},
        {1, 20, 20.0f / 127.0f * 1.4142135f},
    };
    for (const Case &c : acase) {
        SCOPED_TRACE(testing::Message() << "option " << c.option << " dead zone " << int(c.bDeadZone));
        ApplyStickResponseParams(c.option);
        SetStickDeadZone(m_pstick.get(), c.bDeadZone);
        EXPECT_NEAR(m_pstick->resp.inMin, c.inMin, 1e-3f);
    }
    EXPECT_NEAR(20.0f / 127.0f, 0.1575f, 1e-4f);
}

TEST_F(StickTest, FullPushReadsFullAndRadialModeStartsAtTheDeadZone)
{
    Sample(255, 127);
    EXPECT_FLOAT_EQ(m_mag, 1.0f);
    EXPECT_NEAR(m_x, 1.0f, 1e-5f);
    EXPECT_NEAR(m_y, 0.0f, 0.005f); // 127 sits half a step below the middle of 0..255

    ApplyStickResponseParams(4);
    float x, y, mag;
    StickShape(*m_pstick, 127, 127 - 21, &x, &y, &mag);
    EXPECT_NEAR(y, 1.0f / 107.0f, 1e-5f); // up is positive y
    EXPECT_EQ(x, 0.0f);
}

TEST_F(StickTest, EveryOrientationTurnsAsTabled)
{
    struct Case
    {
        int32_t contork;
        float x, y;
        float rad;
    };
    constexpr float kPi = std::numbers::pi_v<float>;
    // A full push right (1, 0) and its heading offset.
    const Case acase[] = {
        {CONTORK_Default, 1, 0, 0},
        {CONTORK_Left, 0, 1, kPi / 2},
        {CONTORK_Right, 0, -1, -kPi / 2},
        {CONTORK_UpsideDown, -1, 0, kPi},
    };
    for (const Case &c : acase) {
        SCOPED_TRACE(c.contork);
        float x = 1.0f, y = 0.0f;
        TurnByContork(c.contork, &x, &y);
        EXPECT_FLOAT_EQ(x, c.x);
        EXPECT_FLOAT_EQ(y, c.y);
        EXPECT_FLOAT_EQ(RadOffsetFromContork(c.contork), c.rad);
    }
}

TEST_F(StickTest, HistoryBOverwritesWithinOneTickAndHistoryASpacesEntries)
{
    const SStickStamp stamp = {100, 100, nullptr};
    float x, y, mag;
    StickSample(m_pstick.get(), 255, 127, stamp, &x, &y, &mag);
    StickSample(m_pstick.get(), 0, 127, stamp, &x, &y, &mag);
    EXPECT_EQ(m_pstick->histB.cEntry, 2); // primed entry and one sample
    EXPECT_LT(m_pstick->histB.Nth(0).x, 0.0f);

    // History A: the primed entry is far older, so the second sample is pushed; a third
    // sample within 1/45 s of it overwrites only if the two newest are close.
    const SStickStamp stamp2 = {110, 110, nullptr};
    StickSample(m_pstick.get(), 255, 127, stamp2, &x, &y, &mag);
    const SStickStamp stamp3 = {115, 115, nullptr};
    StickSample(m_pstick.get(), 255, 127, stamp3, &x, &y, &mag);
    EXPECT_EQ(m_pstick->histA.Nth(0).tick, 115);
    EXPECT_EQ(m_pstick->histA.Nth(1).tick, 100);
}

TEST_F(StickTest, FlickOutThenBackKeepsTheLastDirection)
{
    for (int i = 0; i < 10; ++i)
        Sample(127, 127);
    Sample(255, 127); // full right within one frame
    EXPECT_EQ(StickFlickState(*m_pstick), kStickFlickOut);
    for (int i = 0; i < 10; ++i)
        Sample(255, 127);
    EXPECT_EQ(StickFlickState(*m_pstick), kStickFlickNone);
    Sample(200, 127); // springs back: magnitude falls fast
    EXPECT_EQ(StickFlickState(*m_pstick), kStickFlickBack);
    EXPECT_GT(m_x, 0.0f);
    EXPECT_NEAR(m_y, 0.0f, 0.005f); // 127 sits half a step below the middle of 0..255
    EXPECT_NEAR(m_pstick->xLast, 1.0f, 1e-4f);
}

TEST_F(StickTest, StickAtTimeInterpolatesAndClampsToTheOldest)
{
    SStickHistory &hist = m_pstick->histB;
    hist.iHead = 0;
    hist.cEntry = 0;
    hist.Push({0, 0.0f, 0.0f, 0.0f, 3.0f});
    hist.Push({100, 1.0f, 0.0f, 1.0f, -3.0f});
    const SStickHistoryEntry mid = StickAtTime(hist, 50);
    EXPECT_FLOAT_EQ(mid.x, 0.5f);
    // 3 to -3 goes the short way round through pi.
    EXPECT_NEAR(std::fabs(mid.radHeading), std::numbers::pi_v<float>, 1e-3f);
    EXPECT_EQ(StickAtTime(hist, -500).tick, 0);
    EXPECT_EQ(StickAtTime(hist, 500).tick, 100);
}
