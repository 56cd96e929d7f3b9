#include "ne/core/frameclock.h"
#include "tests/ne/core/tzscope.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A counter rate where 1 ms, 1/60 s and 1/360 s are whole counts.
constexpr int64_t s_qpcTestPerSecond = 3'600'000;
constexpr int64_t s_dqpcMs = s_qpcTestPerSecond / 1000;
constexpr int64_t s_dqpc60 = s_qpcTestPerSecond / 60;
constexpr uint64_t s_nsWall2000 = 946'684'800'000'000'000; // 2000-01-01 00:00 UTC
constexpr int64_t s_usEpoch1970 = 62'135'596'800'000'000;

// The time sources and services the clock under test reads.
struct SFakeWorld
{
    int64_t qpc = 0;
    int64_t dqpcPerRead = 0; // counter advance on every read, so a spin can end
    uint64_t nsWall = s_nsWall2000;
    float rHitStop = 1.0f;
    int32_t nSession = 0;
    bool fCinematic = false;
    std::string strHitchCalls; // 'E' expire, 'S' scale, 'C' clear, in call order
};
SFakeWorld s_world;

int64_t FakeCounter()
{
    const int64_t qpc = s_world.qpc;
    s_world.qpc += s_world.dqpcPerRead;
    return qpc;
}
uint64_t FakeWallClockNs()
{
    return s_world.nsWall;
}
void FakeHitchExpire()
{
    s_world.strHitchCalls += 'E';
}
float FakeHitchScale()
{
    s_world.strHitchCalls += 'S';
    return s_world.rHitStop;
}
void FakeHitchClear()
{
    s_world.strHitchCalls += 'C';
}
int32_t FakeSessionState()
{
    return s_world.nSession;
}
bool FakeCinematicCur()
{
    return s_world.fCinematic;
}

class FrameClock : public testing::Test
{
protected:
    void SetUp() override
    {
        m_linksSaved = CFrameClock::s_links;
        m_qpcPerSecondSaved = CFrameClock::s_qpcPerSecond;
        s_world = SFakeWorld{};
        CFrameClock::s_links = {&FakeCounter,    &FakeWallClockNs,  &FakeHitchExpire, &FakeHitchScale,
                                &FakeHitchClear, &FakeSessionState, &FakeCinematicCur};
        CFrameClock::s_qpcPerSecond = s_qpcTestPerSecond;
        CFrameClock::s_fAllowSlowFrames = false;
        m_clk.Start();
    }
    void TearDown() override
    {
        CFrameClock::s_links = m_linksSaved;
        CFrameClock::s_qpcPerSecond = m_qpcPerSecondSaved;
        CFrameClock::s_fAllowSlowFrames = false;
    }

    // One frame that the counter measures as dqpc long.
    void TickAfter(int64_t dqpc)
    {
        s_world.qpc += dqpc;
        m_clk.Tick();
    }
    int32_t Tick(clockk clk) const { return m_clk.m_aclk[clk].m_tick; }

    CTzScope m_tz{"UTC0"};
    CFrameClock m_clk{};
    SFrameClockLinks m_linksSaved{};
    int64_t m_qpcPerSecondSaved = 0;
};

TEST(AdvanceTickClock, TickIsTheRoundedTotalAndTheErrorIsCarried)
{
    struct SCase
    {
        int32_t tick;
        float dt;
        float dtCarry;
        int32_t tickExpected;
        float dtCarryExpected;
    };
    const SCase acase[] = {
        {0, 1.0f / 60.0f, 0.0f, 24, 0.0f},
        {100, 1.0f, 0.0f, 1540, 0.0f},
        {0, 0.0003f, 0.0f, 0, 0.0003f},                     // below half a tick: carried whole
        {0, 0.0003f, 0.0003f, 1, 0.0006f - 1.0f / 1440.0f}, // carry tips it over; carry goes negative
        {10, -1.0f / 1440.0f, 0.0f, 9, 0.0f},               // steps may be negative
        {INT32_MAX - 10, 1.0f, 0.0f, INT32_MAX, 0.0f},      // saturates high
        {-10, -1.0f, 0.0f, -1449, -1.0f / 1440.0f},         // +0.5 then truncation toward zero
        {INT32_MIN + 10, -10.0f, 0.0f, INT32_MIN, 0.0f},    // saturates low
    };
    for (const SCase &c : acase) {
        int32_t tick = c.tick;
        float dtCarry = c.dtCarry;
        AdvanceTickClock(&tick, c.dt, &dtCarry);
        EXPECT_EQ(tick, c.tickExpected) << "from " << c.tick << " by " << c.dt;
        if (c.tickExpected != INT32_MAX && c.tickExpected != INT32_MIN) {
            EXPECT_NEAR(dtCarry, c.dtCarryExpected, 1e-6f) << "from " << c.tick << " by " << c.dt;
        }
    }
}

TEST(AdvanceTickClock, NotANumberStepLeavesTheClockAlone)
{
    int32_t tick = 500;
    float dtCarry = 0.0001f;
    AdvanceTickClock(&tick, NAN, &dtCarry);
    EXPECT_EQ(tick, 500);
    EXPECT_EQ(dtCarry, 0.0f);
    AdvanceTickClock(&tick, 1.0f / 60.0f, &dtCarry);
    EXPECT_EQ(tick, 524);
}

TEST_F(FrameClock, StartSetsFactorsToOneAndFillsHistories)
{
    for (int i = 0; i < FACTOR_Max; ++i)
        EXPECT_EQ(m_clk.m_arFactor[i], 1.0f) << "factor " << i;
    for (const STickClock &clk : m_clk.m_aclk)
        EXPECT_EQ(clk.m_rScale, 1.0f);
    EXPECT_EQ(m_clk.m_histGame.m_cEntries, 4);
    EXPECT_EQ(m_clk.m_histGame.TickAgo(0), 0);
    for (int k = 1; k < 4; ++k) {
        EXPECT_EQ(m_clk.m_histGame.TickAgo(k), TICK_NEVER);
        EXPECT_EQ(m_clk.m_histFrame.TickAgo(k), TICK_NEVER);
    }
    EXPECT_EQ(m_clk.m_histFrame.TickAgo(0), Tick(CLOCKK_Frame));
    EXPECT_EQ(s_world.strHitchCalls, "C");
    EXPECT_EQ(m_clk.m_usUtcAtStart, m_clk.m_usUtc);
    EXPECT_EQ(m_clk.m_usUtc, int64_t(s_nsWall2000 / 1000) + s_usEpoch1970);
}

TEST_F(FrameClock, FrameStepIsCappedAndRealStepClampedSeparately)
{
    struct SCase
    {
        int64_t dqpc;
        bool fAllowSlow;
        int32_t dtickFrame; // clock 2
        int32_t dtickReal;
    };
    const SCase acase[] = {
        {100 * s_dqpcMs, false, 48, 96}, // 1/30 s cap; real time caps at 1/15 s
        {100 * s_dqpcMs, true, 96, 96},  {50 * s_dqpcMs, false, 48, 72},
        {s_dqpc60, false, 24, 24},       {s_dqpc60, true, 24, 24},
    };
    for (const SCase &c : acase) {
        CFrameClock::s_fAllowSlowFrames = c.fAllowSlow;
        const int32_t tickFrame = Tick(CLOCKK_Frame);
        const int32_t tickReal = m_clk.m_clkReal.m_tick;
        TickAfter(c.dqpc);
        EXPECT_EQ(Tick(CLOCKK_Frame) - tickFrame, c.dtickFrame) << c.dqpc << " slow " << c.fAllowSlow;
        EXPECT_EQ(m_clk.m_clkReal.m_tick - tickReal, c.dtickReal) << c.dqpc << " slow " << c.fAllowSlow;
        EXPECT_EQ(m_clk.m_dqpcFrame, c.dqpc);
    }
}

TEST_F(FrameClock, ShortFrameIsPaddedBySpinningOnTheCounter)
{
    s_world.dqpcPerRead = s_dqpcMs / 10;
    const int32_t tickFrame = Tick(CLOCKK_Frame);
    const int64_t qpcBefore = s_world.qpc;
    TickAfter(s_dqpcMs);
    EXPECT_GE(m_clk.m_dtFrame, 1.0f / 360.0f - 1e-6f);
    EXPECT_LT(m_clk.m_dtFrame, 1.0f / 360.0f + 0.0002f); // the spin stops once the minimum is reached
    EXPECT_GE(Tick(CLOCKK_Frame) - tickFrame, 4);
    // The next frame is measured from after the spin.
    EXPECT_EQ(m_clk.m_qpcFrameStart, s_world.qpc - s_world.dqpcPerRead);
    EXPECT_GT(m_clk.m_qpcFrameStart, qpcBefore + s_qpcTestPerSecond / 360);
}

TEST_F(FrameClock, BackwardCounterGivesOnlyThePadding)
{
    TickAfter(s_dqpc60);
    s_world.dqpcPerRead = s_dqpcMs / 10;
    const int32_t tickReal = m_clk.m_clkReal.m_tick;
    const int32_t tickFrame = Tick(CLOCKK_Frame);
    TickAfter(-2 * s_dqpc60);
    EXPECT_LT(m_clk.m_dqpcFrame, 0);
    EXPECT_EQ(m_clk.m_clkReal.m_dt, 0.0f);
    EXPECT_EQ(m_clk.m_clkReal.m_tick, tickReal);
    EXPECT_GE(m_clk.m_dtFrame, 1.0f / 360.0f);
    EXPECT_LT(m_clk.m_dtFrame, 1.0f / 360.0f + 0.0002f);
    EXPECT_EQ(Tick(CLOCKK_Frame) - tickFrame, 4);
}

TEST_F(FrameClock, SixtiethSecondFramesAdvanceExactlyTwentyFourTicks)
{
    for (int iFrame = 1; iFrame <= 60; ++iFrame) {
        TickAfter(s_dqpc60);
        for (int clk = 0; clk < CLOCKK_Max; ++clk)
            ASSERT_EQ(m_clk.m_aclk[clk].m_tick, 24 * iFrame) << "clock " << clk << " frame " << iFrame;
        ASSERT_EQ(m_clk.m_clkReal.m_tick, 24 * iFrame);
    }
    EXPECT_EQ(Tick(CLOCKK_Game), TICKS_PER_SECOND);
    EXPECT_LT(std::fabs(m_clk.m_aclk[CLOCKK_Game].m_dtCarry), 1e-5f);
    EXPECT_FLOAT_EQ(m_clk.m_dtFrame, 1.0f / 60.0f);
}

TEST_F(FrameClock, HistoriesHoldTheLastFourTicks)
{
    for (int iFrame = 0; iFrame < 5; ++iFrame)
        TickAfter(s_dqpc60);
    for (const STickHistory *phist : {&m_clk.m_histGame, &m_clk.m_histFrame}) {
        EXPECT_EQ(phist->m_cEntries, 4);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(phist->TickAgo(k), 24 * (5 - k));
    }
}

// Slowing factors do not multiply (the slowest in a clock's range wins); speeding ones do.
TEST_F(FrameClock, EachClockScalesByTheFactorsInItsRange)
{
    struct SCase
    {
        std::vector<std::pair<int, float>> factors;
        float arScale[CLOCKK_Max]; // Game, Unslowed, Frame, Mission, Effects
    };
    const SCase acase[] = {
        {{}, {1, 1, 1, 1, 1}},
        {{{0, 0.0f}}, {0, 0, 0, 0, 0}},
        {{{5, 0.5f}}, {0.5f, 0.5f, 1, 0.5f, 0.5f}},
        {{{10, 0.5f}, {12, 0.25f}, {20, 2.0f}}, {0.5f, 1, 1, 0.5f, 0.5f}},
        {{{3, 0.5f}, {15, 0.25f}}, {0.25f, 0.5f, 1, 0.25f, 0.25f}},
        {{{9, 2.0f}, {21, 2.0f}}, {4, 2, 1, 4, 4}},
        {{{25, 0.0f}}, {0, 1, 1, 0, 1}},
        {{{26, 3.0f}}, {3, 1, 1, 3, 1}},
        {{{0, 0.5f}, {16, 2.0f}}, {1, 0.5f, 0.5f, 1, 1}},
    };
    for (const SCase &c : acase) {
        m_clk.ResetLayers(true);
        for (auto [i, r] : c.factors)
            m_clk.SetScaleFactor(i, r, nullptr);
        int32_t atick[CLOCKK_Max];
        for (int clk = 0; clk < CLOCKK_Max; ++clk) {
            EXPECT_FLOAT_EQ(m_clk.m_aclk[clk].m_rScale, c.arScale[clk]) << "clock " << clk;
            atick[clk] = m_clk.m_aclk[clk].m_tick;
        }
        TickAfter(s_dqpc60);
        for (int clk = 0; clk < CLOCKK_Max; ++clk) {
            EXPECT_EQ(m_clk.m_aclk[clk].m_tick - atick[clk], int32_t(24 * c.arScale[clk])) << "clock " << clk;
            EXPECT_FLOAT_EQ(m_clk.m_aclk[clk].m_dt, c.arScale[clk] / 60.0f) << "clock " << clk;
        }
    }
}

TEST_F(FrameClock, HitStopAndSessionSetTheirFactorsEveryTick)
{
    s_world.rHitStop = 0.5f;
    s_world.strHitchCalls.clear();
    TickAfter(s_dqpc60);
    EXPECT_EQ(s_world.strHitchCalls, "ES");
    EXPECT_EQ(m_clk.m_arFactor[FACTOR_HitStop], 0.5f);
    // The hit-stop slows this very frame on the clocks that include factor 22.
    const int32_t atickHit[CLOCKK_Max] = {12, 24, 24, 12, 12};
    for (int clk = 0; clk < CLOCKK_Max; ++clk)
        EXPECT_EQ(m_clk.m_aclk[clk].m_tick, atickHit[clk]) << "clock " << clk;

    s_world.rHitStop = 1.0f;
    s_world.nSession = 3;
    TickAfter(s_dqpc60);
    EXPECT_EQ(m_clk.m_arFactor[FACTOR_HitStop], 1.0f);
    EXPECT_EQ(m_clk.m_arFactor[FACTOR_NetSession], 0.0f);
    const int32_t atickSession[CLOCKK_Max] = {36, 48, 48, 12, 36};
    for (int clk = 0; clk < CLOCKK_Max; ++clk)
        EXPECT_EQ(m_clk.m_aclk[clk].m_tick, atickSession[clk]) << "clock " << clk;
}

TEST_F(FrameClock, MissingServicesReadAsAbsent)
{
    CFrameClock::s_links.pfnHitchExpire = nullptr;
    CFrameClock::s_links.pfnHitchGlobalScale = nullptr;
    CFrameClock::s_links.pfnHitchClearAll = nullptr;
    CFrameClock::s_links.pfnNetSessionState = nullptr;
    CFrameClock::s_links.pfnFCinematicCur = nullptr;
    m_clk.SetScaleFactor(FACTOR_HitStop, 0.5f, nullptr);
    m_clk.SetScaleFactor(FACTOR_NetSession, 0.0f, nullptr);
    TickAfter(s_dqpc60);
    EXPECT_EQ(m_clk.m_arFactor[FACTOR_HitStop], 1.0f);
    EXPECT_EQ(m_clk.m_arFactor[FACTOR_NetSession], 1.0f);
    m_clk.ResetLayers(true);
    m_clk.SetScaleFactor(3, 0.5f, nullptr);
    EXPECT_EQ(m_clk.GameScaleInCinematic(), 1.0f);
}

TEST_F(FrameClock, GameScaleInCinematicFollowsTheGameClockOnlyDuringACinematic)
{
    m_clk.SetScaleFactor(12, 0.25f, nullptr);
    EXPECT_EQ(m_clk.GameScaleInCinematic(), 1.0f);
    s_world.fCinematic = true;
    EXPECT_EQ(m_clk.GameScaleInCinematic(), 0.25f);
}

struct SFactorCall
{
    int i;
    float rOld;
    float rNew;
    void *pvArg;
};
std::vector<SFactorCall> s_afactorcall;
void RecordFactorCall(int i, float rOld, float rNew, void *pvArg)
{
    s_afactorcall.push_back({i, rOld, rNew, pvArg});
}

TEST_F(FrameClock, FactorCallbackRunsOnlyWhenTheValueChanges)
{
    s_afactorcall.clear();
    m_clk.m_apfnFactorChanged[17] = &RecordFactorCall;
    int nArg = 0;
    m_clk.SetScaleFactor(17, 0.5f, &nArg);
    m_clk.SetScaleFactor(17, 0.5f, &nArg);
    m_clk.SetScaleFactor(16, 0.5f, &nArg);
    ASSERT_EQ(s_afactorcall.size(), 1u);
    EXPECT_EQ(s_afactorcall[0].i, 17);
    EXPECT_EQ(s_afactorcall[0].rOld, 1.0f);
    EXPECT_EQ(s_afactorcall[0].rNew, 0.5f);
    EXPECT_EQ(s_afactorcall[0].pvArg, &nArg);
    // The reset calls it too, with a null argument, because the value changes back.
    m_clk.ResetLayers(false);
    ASSERT_EQ(s_afactorcall.size(), 2u);
    EXPECT_EQ(s_afactorcall[1].rNew, 1.0f);
    EXPECT_EQ(s_afactorcall[1].pvArg, nullptr);
}

TEST_F(FrameClock, FactorIndexOutsideTheTableIsIgnored)
{
    const CFrameClock clkBefore = m_clk;
    m_clk.SetScaleFactor(-1, 0.0f, nullptr);
    m_clk.SetScaleFactor(FACTOR_Max, 0.0f, nullptr);
    for (int i = 0; i < FACTOR_Max; ++i)
        EXPECT_EQ(m_clk.m_arFactor[i], clkBefore.m_arFactor[i]);
    for (int clk = 0; clk < CLOCKK_Max; ++clk)
        EXPECT_EQ(m_clk.m_aclk[clk].m_rScale, 1.0f);
}

TEST_F(FrameClock, WorldResetKeepsPauseFactorsAndTheUnscaledClocks)
{
    for (int iFrame = 0; iFrame < 10; ++iFrame)
        TickAfter(s_dqpc60);
    m_clk.SetScaleFactor(0, 0.5f, nullptr);
    m_clk.SetScaleFactor(1, 0.5f, nullptr);
    m_clk.SetScaleFactor(5, 0.25f, nullptr);
    s_world.strHitchCalls.clear();

    m_clk.ResetLayers(false);
    EXPECT_EQ(m_clk.m_arFactor[0], 0.5f);
    EXPECT_EQ(m_clk.m_arFactor[1], 0.5f);
    EXPECT_EQ(m_clk.m_arFactor[5], 1.0f);
    EXPECT_EQ(m_clk.m_aclk[CLOCKK_Game].m_rScale, 0.5f);
    EXPECT_EQ(Tick(CLOCKK_Game), 0);
    EXPECT_EQ(Tick(CLOCKK_Effects), 0);
    EXPECT_EQ(Tick(CLOCKK_Unslowed), 240);
    EXPECT_EQ(Tick(CLOCKK_Frame), 240);
    EXPECT_EQ(Tick(CLOCKK_Mission), 240);
    EXPECT_EQ(m_clk.m_histGame.TickAgo(0), 0);
    EXPECT_EQ(m_clk.m_histGame.TickAgo(1), TICK_NEVER);
    EXPECT_EQ(m_clk.m_histFrame.TickAgo(0), 240);
    EXPECT_EQ(m_clk.m_histFrame.TickAgo(3), TICK_NEVER);
    EXPECT_EQ(s_world.strHitchCalls, "C");

    m_clk.ResetLayers(true);
    EXPECT_EQ(m_clk.m_arFactor[0], 1.0f);
    EXPECT_EQ(m_clk.m_arFactor[1], 1.0f);
}

TEST_F(FrameClock, WallClockKeepsTheZoneOffsetToTheMinute)
{
    struct SCase
    {
        const char *pszTz;
        int64_t minutesOffset;
    };
    const SCase acase[] = {{"UTC0", 0}, {"QMT-2", 120}, {"QMT-5:30", 330}, {"QMT+8", -480}};
    // Sub-millisecond digits in the stamp must not leak into the offset.
    s_world.nsWall = s_nsWall2000 + 123'456'789;
    for (const SCase &c : acase) {
        CTzScope tz(c.pszTz);
        m_clk.m_nWallStatus = 5;
        m_clk.RefreshWallClock();
        EXPECT_EQ(m_clk.m_nWallStatus, 0);
        EXPECT_EQ(m_clk.m_usUtc, int64_t(s_nsWall2000 / 1000) + 123'456 + s_usEpoch1970);
        EXPECT_EQ(m_clk.m_usZoneOffset, c.minutesOffset * 60'000'000) << c.pszTz;
        EXPECT_EQ(m_clk.m_usLocal, m_clk.m_usUtc + m_clk.m_usZoneOffset);
    }
}

TEST(AddDaysSetHourUs, MovesByCalendarDaysAndSetsTheLocalHour)
{
    constexpr int64_t s_usPerHour = 3'600'000'000;
    const int64_t us2000 = int64_t(s_nsWall2000 / 1000) + s_usEpoch1970;
    struct SCase
    {
        const char *pszTz;
        int64_t usWall;
        int cDays;
        int hour;
        int64_t usExpected;
    };
    const SCase acase[] = {
        {"UTC0", us2000 + 12 * s_usPerHour + 34, 1, 1, us2000 + 25 * s_usPerHour},
        {"UTC0", us2000 + 30 * 24 * s_usPerHour, 1, 1, us2000 + (31 * 24 + 1) * s_usPerHour}, // into February
        {"UTC0", us2000, 0, 23, us2000 + 23 * s_usPerHour},
        {"UTC0", 0, 1, 1, s_usEpoch1970 + 25 * s_usPerHour}, // before 1970 counts as 1970-01-01
        {"QMT-2", us2000 + 12 * s_usPerHour, 1, 1, us2000 + 23 * s_usPerHour}, // 01:00 local is 23:00 UTC
    };
    for (const SCase &c : acase) {
        CTzScope tz(c.pszTz);
        EXPECT_EQ(AddDaysSetHourUs(c.usWall, c.cDays, c.hour), c.usExpected) << c.pszTz << " " << c.usWall;
    }
}

} // namespace
