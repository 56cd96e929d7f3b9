#include "ne/environ/timeofday.h"

#include <numbers>

namespace {

constexpr float kdegAngleMax = 90.0f;
constexpr float kradPerDeg = std::numbers::pi_v<float> / 180.0f;

// The built-in periods, in period order.
constexpr float kadegDayPeriodAngle[CTimeOfDay::s_cDayPeriod] = {-17.5f, 5.75f, 5.75f, -17.5f};
constexpr float kaflDayPeriodSpan[CTimeOfDay::s_cDayPeriod][2] = {
    {0.0f, 360.0f}, {0.0f, 360.0f}, {0.0f, 360.0f}, {0.0f, 360.0f}};

} // namespace

CTimeOfDay g_timeofday;

CTimeOfDay::CTimeOfDay()
{
    for (int i = 0; i < s_cDayPeriod; ++i)
        FSetDayPeriod(i, kadegDayPeriodAngle[i], kaflDayPeriodSpan[i][0], kaflDayPeriodSpan[i][1]);
}

bool CTimeOfDay::FSetDayPeriod(int iPeriod, float degAngle, float flSpan0, float flSpan1)
{
    if (iPeriod < 0 || iPeriod >= s_cDayPeriod)
        return false;
    SDayPeriod &period = m_adayperiod[iPeriod];
    // Written so that a NaN is refused.
    const bool fAngle = degAngle >= -kdegAngleMax && degAngle <= kdegAngleMax;
    if (fAngle) {
        period.m_radAngle = degAngle * kradPerDeg;
        m_fDayPeriodSet = true;
    }
    const bool fSpan = flSpan0 >= 0.0f && flSpan1 >= 0.0f && flSpan0 + flSpan1 <= s_flDayPeriodLimit;
    if (fSpan) {
        period.m_aflSpan[0] = flSpan0;
        period.m_aflSpan[1] = flSpan1;
        period.m_flLimit = s_flDayPeriodLimit;
        m_fDayPeriodSet = true;
    }
    return fAngle && fSpan;
}

void CTimeOfDay::Tick()
{
    // Time of day runs from the world's environment, which no world has set up yet.
}

void CTimeOfDay::UpdateLights()
{
    // The sun, moon and directional lights are world objects; none is spawned yet.
}
