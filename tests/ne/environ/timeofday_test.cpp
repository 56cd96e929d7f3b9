#include "ne/environ/timeofday.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

constexpr float kradPerDeg = 0.017453292f;

namespace {

void ExpectBuiltInDayPeriods(const CTimeOfDay &tod)
{
    const float adegAngle[] = {-17.5f, 5.75f, 5.75f, -17.5f};
    EXPECT_TRUE(tod.m_fDayPeriodSet);
    for (int i = 0; i < CTimeOfDay::s_cDayPeriod; ++i) {
        const CTimeOfDay::SDayPeriod &period = tod.m_adayperiod[i];
        EXPECT_NEAR(period.m_radAngle, adegAngle[i] * kradPerDeg, 1e-6f) << i;
        EXPECT_EQ(period.m_aflSpan[0], 0.0f) << i;
        EXPECT_EQ(period.m_aflSpan[1], 360.0f) << i;
        EXPECT_EQ(period.m_flLimit, 720.0f) << i;
    }
}

} // namespace

TEST(TimeOfDay, AcceptsTheFourBuiltInDayPeriods)
{
    ExpectBuiltInDayPeriods(g_timeofday);
    ExpectBuiltInDayPeriods(CTimeOfDay());
}

TEST(TimeOfDay, RefusedPartsKeepTheOldValues)
{
    const float flNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float degAngle, flSpan0, flSpan1;
        bool fAngle, fSpan;
    };
    const Case aCase[] = {
        {90.0f, 360.0f, 360.0f, true, true}, {-90.0f, 0.0f, 0.0f, true, true},
        {90.5f, 10.0f, 20.0f, false, true},  {flNaN, 10.0f, 20.0f, false, true},
        {30.0f, -1.0f, 20.0f, true, false},  {30.0f, 400.0f, 320.5f, true, false},
        {30.0f, 10.0f, flNaN, true, false},  {-91.0f, 721.0f, 0.0f, false, false},
    };
    for (const Case &c : aCase) {
        CTimeOfDay tod;
        const CTimeOfDay::SDayPeriod before = tod.m_adayperiod[1];
        EXPECT_EQ(tod.FSetDayPeriod(1, c.degAngle, c.flSpan0, c.flSpan1), c.fAngle && c.fSpan) << c.degAngle;
        const CTimeOfDay::SDayPeriod &after = tod.m_adayperiod[1];
        EXPECT_NEAR(after.m_radAngle, c.fAngle ? c.degAngle * kradPerDeg : before.m_radAngle, 1e-6f);
        EXPECT_EQ(after.m_aflSpan[0], c.fSpan ? c.flSpan0 : before.m_aflSpan[0]);
        EXPECT_EQ(after.m_aflSpan[1], c.fSpan ? c.flSpan1 : before.m_aflSpan[1]);
    }
    CTimeOfDay tod;
    EXPECT_FALSE(tod.FSetDayPeriod(CTimeOfDay::s_cDayPeriod, 0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(tod.FSetDayPeriod(-1, 0.0f, 0.0f, 0.0f));
}
