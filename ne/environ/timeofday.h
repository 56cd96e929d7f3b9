#pragma once

#include <cstdint>

// The time of day with sun, moon and wind. One global object; main thread.
class CTimeOfDay
{
public:
    static constexpr int s_cDayPeriod = 4;
    static constexpr float s_flDayPeriodLimit = 720.0f; // largest sum of a period's two values

    // One period of the day: the sun's angle and the two values that place the period.
    struct SDayPeriod
    {
        float m_radAngle;   // radians, within [-pi/2, pi/2]
        float m_aflSpan[2]; // each >= 0, sum <= m_flLimit
        float m_flLimit;    // 0 until the period was accepted
    };

    // Starts from the built-in day periods.
    CTimeOfDay();

    // Sets period iPeriod. The angle (degrees) is taken when it lies within [-90, 90], the two
    // values when neither is negative and their sum is at most the limit; a part that is not
    // taken leaves the period's old value. False when any part was refused.
    bool FSetDayPeriod(int iPeriod, float degAngle, float flSpan0, float flSpan1);

    // Per frame, before the world update.
    static void Tick();
    // Per frame.
    static void UpdateLights();

    SDayPeriod m_adayperiod[s_cDayPeriod] = {};
    bool m_fDayPeriodSet = false; // at least one period was accepted
};

extern CTimeOfDay g_timeofday;
