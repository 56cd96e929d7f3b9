#pragma once

#include "ne/math/vec.h"
#include "ne/render/windconstants.h"

#include <cstdint>

class CSpliceList;

// Periods of the day, in the order they follow each other.
enum todp : int32_t
{
    TODP_Morning = 0,
    TODP_Day = 1,
    TODP_Sunset = 2,
    TODP_Night = 3,
};

// The sun geometry of a day of year and latitude.
struct SSolarGeometry
{
    float sinDeclination, cosDeclination;
    float sinLatitude, cosLatitude;
    float tEquationOfTime; // fraction of a day
    float radAzimuthOffset;
};

// The world's clock of the day with the sun, moon and wind state. The day is divided into four
// periods that each last a set number of game seconds and start at a set sun elevation; the
// clock's rate is solved so that every period takes exactly its duration. One global object;
// main thread.
class CTimeOfDay
{
public:
    static constexpr int s_cPeriod = 4;

    struct SPeriod
    {
        float radStartElevation; // sun elevation at which the period starts
        float dtDuration;        // seconds of scaled game time, > 0 once set
        float dtSmoothIn;        // seconds blending in from the previous period's rate
        float dtSmoothOut;       // seconds blending out to the next period's rate
        // Derived by the rebuild.
        float tStart;  // time of day
        float tLength; // fraction of a day to the next period's start
        float tSmoothInCoverage;
        float tSmoothOutCoverage;
        float rate; // fraction of a day per second mid-period, >= 1e-7
        float rateInverse;
        float halfSlope; // half the rate's change per second into the next period
    };

    // The built-in period timing; no timing is derived before the first tick.
    CTimeOfDay();

    // Wraps t into [0, 1), keeps the period current and lets the consumers react.
    void SetTime(float t);
    // Adds a fraction of a day (may be negative), carrying whole days into the counter.
    void AddTime(float dt);
    // As SetTime, but a t before the current time lies on the next day.
    void SetTimeForward(float t);
    // Ignored unless the elevation (degrees) is within [-90, 90], the duration above 0, both
    // smooth times at least 0 and their sum at most the duration (so NaN is refused).
    void SetPeriodTiming(int iPeriod, float degStartElevation, float dtDuration, float dtSmoothIn,
                         float dtSmoothOut);
    void SolarGeometry(SSolarGeometry *psolar) const;
    void SetDayOfYear(float day);
    void SetLatitude(float latitude);
    void SetAzimuthOffset(float turns) { m_turnsAzimuthOffset = turns; }

    // True inside the day range when the time lies in one of the periods of the mask.
    bool FInPeriods(uint32_t grfPeriod, int dayMin, int dayMax) const;
    // True inside the day range when the time lies in [start, end), across midnight when
    // start > end.
    bool FInWindow(const float atWindow[2], int dayMin, int dayMax) const;

    // Rebuilds the derived period table from the timing and the sun geometry.
    void RebuildPeriods();
    // The increase of the time of day over dt seconds of the rate curve, from now.
    float TimeIncrease(float dt, int *pcDay) const;
    // One frame's advance by dt seconds of scaled game time.
    void Advance(float dt);

    // The per-period values of the script properties, as lists of four floats; null when the
    // script list pool is exhausted.
    CSpliceList *PlistStartElevations() const;
    CSpliceList *PlistDurations() const;
    CSpliceList *PlistSmoothIns() const;
    CSpliceList *PlistSmoothOuts() const;

    // The profile's saved time and day.
    void StoreInProfile() const;
    void RestoreSaved();

    // Per frame, before the world update.
    static void Tick();
    // Per frame.
    static void UpdateLights();

    float m_t = 0.0f; // fraction of a day from midnight, [0, 1)
    int32_t m_todp = TODP_Night;
    float TIME_OF_DAY_RATE = 1.0f; // multiplies the game clock's step
    int32_t m_day = 0;
    int32_t m_dayOfYear = 79;
    float m_latitude = 0.0f;           // quarter turns, 1 = 90 degrees north
    float m_turnsAzimuthOffset = 0.0f; // turns added to the sun's azimuth
    SPeriod m_aperiod[s_cPeriod] = {};
    float m_dtTotal = 0.0f; // seconds, the sum of the durations
    bool m_fDirty = false;

    // The wind state (see wind.cpp): copies of the wind rows, refreshed by the tick, and the
    // gust maps' state, advanced by UpdateWind.
    struct SWindParams
    {
        float speed, gustAmplitude;
        SVec4 vecDirection;
        float gustVarianceRate, gustTravelSpeed, gustAmplitudeHighFreq;
        SVec4 vecGustScaleRangeHighFreq;
        float gustDensity;
        SVec4 vecGustMapScale, vecGustMapScaleHighFreq;
        float gustMinimumHighFreq, zVelocity, radGustMapRotationHighFreq;
        SVec4 vecGustScaleAmountHighFreq;
        SVec4 vecTurbulence; // reset when a component passes 4320000
        float gustOffset[2]; // map units
        float gustOffsetHighFreq[2];
        float gustTime; // [0, 1080), the noise's third coordinate
    };
    float m_radGustPhase = 0.0f; // [0, 2 pi)
    SWindParams m_wind = {};     // the wind rows and gust state of this frame
    SWindParams m_windPrev = {}; // the same of the previous frame
    // The shaders' wind records of this frame and the last, and their copies in this frame's
    // upload ring (null before the first UpdateWind).
    SWindConstants m_windconstCur = {};
    SWindConstants m_windconstPrev = {};
    const SWindConstants *m_pwindconstUploadPrev = nullptr;
    const SWindConstants *m_pwindconstUploadCur = nullptr;

    // Copies the wind rows of the frame render parameters, keeping last frame's.
    void CopyWindParams();
};

extern CTimeOfDay g_timeofday;

// Writes 0 to the profile's saved time and day.
void ClearSavedTimeOfDay();
