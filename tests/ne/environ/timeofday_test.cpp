#include "ne/cine/polycutplayer.h"
#include "ne/core/frameclock.h"
#include "ne/environ/timeofday.h"
#include "ne/profile/playerprofile.h"
#include "ne/script/signalargs.h"
#include "ne/script/signallistener.h"
#include "ne/script/splicelist.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

constexpr float kradPerDeg = 0.017453294f;

// Counts the day-period signal with its two arguments.
class CDayPeriodLog : public CSignalListener
{
public:
    CDayPeriodLog() { Subscribe(230); }
    void OnSignal(int32_t, CSignalArgs *pargs) override
    {
        apair.push_back({pargs->ArgInt(0), pargs->ArgInt(1)});
    }
    std::vector<std::pair<int32_t, int32_t>> apair;
};

// Four periods of 600 s at the equator, dawn and dusk at -6 degrees, day from +6 degrees.
CTimeOfDay TodEqualPeriods(float dtSmooth)
{
    CTimeOfDay tod;
    const float adeg[] = {-6.0f, 6.0f, 6.0f, -6.0f};
    for (int i = 0; i < CTimeOfDay::s_cPeriod; ++i)
        tod.SetPeriodTiming(i, adeg[i], 600.0f, dtSmooth, dtSmooth);
    tod.RebuildPeriods();
    return tod;
}

} // namespace

TEST(TimeOfDay, BuiltInTimingAndAllOrNothingSetter)
{
    const float adeg[] = {-17.5f, 5.75f, 5.75f, -17.5f};
    for (int i = 0; i < CTimeOfDay::s_cPeriod; ++i) {
        const CTimeOfDay::SPeriod &period = g_timeofday.m_aperiod[i];
        EXPECT_NEAR(period.radStartElevation, adeg[i] * kradPerDeg, 1e-6f) << i;
        EXPECT_EQ(period.dtDuration, 720.0f) << i;
        EXPECT_EQ(period.dtSmoothIn, 0.0f) << i;
        EXPECT_EQ(period.dtSmoothOut, 360.0f) << i;
    }

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float deg, dt, dtIn, dtOut;
        bool fTaken;
    } acase[] = {
        {90.0f, 10.0f, 4.0f, 6.0f, true},  {-90.0f, 1.0f, 0.0f, 0.0f, true},
        {90.5f, 10.0f, 1.0f, 1.0f, false}, {nan, 10.0f, 1.0f, 1.0f, false},
        {10.0f, 0.0f, 0.0f, 0.0f, false},  {10.0f, 10.0f, -1.0f, 1.0f, false},
        {10.0f, 10.0f, 5.0f, 6.0f, false}, {10.0f, nan, 1.0f, 1.0f, false},
        {10.0f, 10.0f, 1.0f, nan, false},
    };
    for (const auto &c : acase) {
        CTimeOfDay tod;
        tod.m_fDirty = false;
        tod.SetPeriodTiming(1, c.deg, c.dt, c.dtIn, c.dtOut);
        const CTimeOfDay::SPeriod &period = tod.m_aperiod[1];
        EXPECT_EQ(tod.m_fDirty, c.fTaken) << c.deg << " " << c.dt;
        EXPECT_EQ(period.dtDuration, c.fTaken ? c.dt : 720.0f) << c.deg << " " << c.dt;
        EXPECT_EQ(period.dtSmoothOut, c.fTaken ? c.dtOut : 360.0f);
    }
}

TEST(TimeOfDay, EveryPeriodLastsItsDuration)
{
    for (const float dtSmooth : {0.0f, 20.0f}) {
        CTimeOfDay tod = TodEqualPeriods(dtSmooth);
        for (int i = 0; i < CTimeOfDay::s_cPeriod; ++i)
            EXPECT_GT(tod.m_aperiod[i].tLength, 0.0f) << i;
        tod.SetTime(tod.m_aperiod[0].tStart);
        ASSERT_EQ(tod.m_todp, TODP_Morning);
        const int dayStart = tod.m_day;
        for (int i = 1; i <= CTimeOfDay::s_cPeriod; ++i) {
            // Just short of the next start the period has not changed; at it, it has.
            tod.Advance(599.0f);
            EXPECT_EQ(tod.m_todp, (i - 1) % 4) << dtSmooth << " " << i;
            tod.Advance(1.0f);
            const float tStart = tod.m_aperiod[i % 4].tStart;
            EXPECT_NEAR(std::remainder(tod.m_t - tStart, 1.0f), 0.0f, 2e-5f) << dtSmooth << " " << i;
        }
        EXPECT_EQ(tod.m_day, dayStart + 1);

        // Whole cycles first advance whole days.
        tod.Advance(2.0f * 2400.0f + 600.0f);
        EXPECT_EQ(tod.m_day, dayStart + 3);
        EXPECT_NEAR(std::remainder(tod.m_t - tod.m_aperiod[1].tStart, 1.0f), 0.0f, 2e-5f) << dtSmooth;
    }
}

TEST(TimeOfDay, SmoothedRateIsContinuousAcrossPeriods)
{
    CTimeOfDay tod = TodEqualPeriods(20.0f);
    tod.SetTime(tod.m_aperiod[0].tStart);
    // The clock's step over one second changes by at most the ramp's slope; without smoothing
    // it would jump by about 7e-4 at each boundary.
    float dtPrev = -1.0f;
    for (int i = 0; i < 2400; ++i) {
        const float tBefore = tod.m_t;
        tod.Advance(1.0f);
        const float dt = std::remainder(tod.m_t - tBefore, 1.0f);
        EXPECT_GT(dt, 0.0f) << i;
        if (dtPrev >= 0.0f) {
            EXPECT_NEAR(dt, dtPrev, 4e-5f) << i;
        }
        dtPrev = dt;
    }
}

TEST(TimeOfDay, SettingTimeCarriesDays)
{
    CTimeOfDay tod = TodEqualPeriods(0.0f);
    tod.SetTime(0.1f);
    tod.AddTime(-0.25f);
    EXPECT_NEAR(tod.m_t, 0.85f, 1e-6f);
    EXPECT_EQ(tod.m_day, -1);
    tod.AddTime(2.5f);
    EXPECT_NEAR(tod.m_t, 0.35f, 1e-5f);
    EXPECT_EQ(tod.m_day, 2);

    tod.SetTime(0.9f);
    tod.SetTimeForward(0.2f);
    EXPECT_NEAR(tod.m_t, 0.2f, 1e-6f);
    EXPECT_EQ(tod.m_day, 3);
    tod.SetTimeForward(0.3f);
    EXPECT_EQ(tod.m_day, 3);

    tod.SetTime(-0.25f);
    EXPECT_NEAR(tod.m_t, 0.75f, 1e-6f);
    tod.SetTime(1.0f);
    EXPECT_EQ(tod.m_t, 0.0f);

    // Values no script should send are refused, not wrapped into nonsense.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    tod.SetTime(0.4f);
    tod.SetTime(nan);
    tod.AddTime(inf);
    tod.AddTime(nan);
    tod.SetDayOfYear(nan);
    EXPECT_EQ(tod.m_t, 0.4f);
    EXPECT_EQ(tod.m_day, 3);
    EXPECT_EQ(tod.m_dayOfYear, 79);
    tod.TIME_OF_DAY_RATE = inf;
    tod.Advance(1.0f * tod.TIME_OF_DAY_RATE);
    EXPECT_EQ(tod.m_day, 3);
}

TEST(TimeOfDay, WindowsAndPeriods)
{
    CTimeOfDay tod = TodEqualPeriods(0.0f);
    const float atWindow[2] = {0.9f, 0.1f};
    const struct
    {
        float t;
        int dayMin, dayMax;
        bool fIn;
    } acase[] = {{0.95f, 0, 0, true}, {0.05f, 0, 0, true}, {0.5f, 0, 0, false},
                 {0.9f, 0, 0, true},  {0.1f, 0, 0, false}, {0.95f, 1, 5, false}};
    for (const auto &c : acase) {
        tod.SetTime(c.t);
        EXPECT_EQ(tod.FInWindow(atWindow, c.dayMin, c.dayMax), c.fIn) << c.t;
    }
    const float atDay[2] = {0.25f, 0.75f};
    tod.SetTime(0.5f);
    EXPECT_TRUE(tod.FInWindow(atDay, -10, 10));
    EXPECT_TRUE(tod.FInPeriods(1u << TODP_Day, 0, 0));
    EXPECT_FALSE(tod.FInPeriods(1u << TODP_Night | 1u << TODP_Morning, 0, 0));
    tod.SetTime(0.01f); // night runs across midnight
    EXPECT_TRUE(tod.FInPeriods(1u << TODP_Night, 0, 0));
    EXPECT_EQ(tod.m_todp, TODP_Night);
}

TEST(TimeOfDay, PeriodChangeFiresOneSignal)
{
    CTimeOfDay tod = TodEqualPeriods(0.0f);
    tod.SetTime(0.5f);
    CDayPeriodLog log;
    tod.SetTime(0.6f);
    EXPECT_TRUE(log.apair.empty());
    tod.SetTime(tod.m_aperiod[TODP_Sunset].tStart + 0.001f);
    ASSERT_EQ(log.apair.size(), 1u);
    EXPECT_EQ(log.apair[0], std::make_pair(int32_t(TODP_Day), int32_t(TODP_Sunset)));
}

TEST(TimeOfDay, TickHoldsWithoutTimingOrRateOrWhileACinematicPlays)
{
    const CTimeOfDay todSaved = g_timeofday;
    const STickClock clkSaved = g_frameclock.m_aclk[CLOCKK_Game];
    g_frameclock.m_aclk[CLOCKK_Game].m_dt = 1.0f;

    g_timeofday = TodEqualPeriods(0.0f);
    g_timeofday.SetTime(0.5f);
    CTimeOfDay::Tick();
    EXPECT_GT(g_timeofday.m_t, 0.5f);

    const struct
    {
        const char *psz;
        float rate;
        bool fCinematic, fNoTiming;
    } acase[] = {
        {"rate 0", 0.0f, false, false}, {"cinematic", 1.0f, true, false}, {"no timing", 1.0f, false, true}};
    for (const auto &c : acase) {
        g_timeofday = TodEqualPeriods(0.0f);
        if (c.fNoTiming) {
            for (CTimeOfDay::SPeriod &period : g_timeofday.m_aperiod)
                period = {};
            g_timeofday.m_fDirty = true;
        }
        g_timeofday.TIME_OF_DAY_RATE = c.rate;
        g_timeofday.SetTime(0.5f);
        CPolycut polycut;
        g_pPolycutPlaying = c.fCinematic ? &polycut : nullptr;
        CTimeOfDay::Tick();
        EXPECT_EQ(g_timeofday.m_t, 0.5f) << c.psz;
        g_pPolycutPlaying = nullptr;
    }

    g_frameclock.m_aclk[CLOCKK_Game] = clkSaved;
    g_timeofday = todSaved;
}

TEST(TimeOfDay, ProfileKeepsTimeAndDay)
{
    CTimeOfDay tod = TodEqualPeriods(0.0f);
    tod.SetTime(0.375f);
    tod.m_day = 12;
    tod.StoreInProfile();
    CTimeOfDay todLoaded = TodEqualPeriods(0.0f);
    todLoaded.RestoreSaved();
    EXPECT_EQ(todLoaded.m_t, 0.375f);
    EXPECT_EQ(todLoaded.m_day, 12);
    ClearSavedTimeOfDay();
    todLoaded.RestoreSaved();
    EXPECT_EQ(todLoaded.m_t, 0.0f);
    EXPECT_EQ(todLoaded.m_day, 0);
}

TEST(TimeOfDay, PeriodListsCopyTheTimingInDegreesAndSeconds)
{
    CTimeOfDay tod = TodEqualPeriods(20.0f);
    CSpliceList *plistStart = tod.PlistStartElevations();
    CSpliceList *plistOut = tod.PlistSmoothOuts();
    ASSERT_NE(plistStart, nullptr);
    ASSERT_NE(plistOut, nullptr);
    ASSERT_EQ(plistStart->count, 4);
    EXPECT_NEAR(*static_cast<float *>(plistStart->PvAt(1)), 6.0f, 1e-4f);
    EXPECT_NEAR(*static_cast<float *>(plistStart->PvAt(3)), -6.0f, 1e-4f);
    tod.m_aperiod[2].dtSmoothOut = 99.0f; // a deep copy: later changes do not show
    EXPECT_EQ(*static_cast<float *>(plistOut->PvAt(2)), 20.0f);
    plistStart->Release();
    plistOut->Release();
}
