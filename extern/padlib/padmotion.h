#pragma once

#include <cstdint>

// Motion processing of one pad: calibration of the raw angular-rate and acceleration readings,
// orientation integration and the tracker that keeps the angular-rate zero point current
// while the pad lies still. Owned by the pad's slot, run under the library's API lock.
namespace padlib {

constexpr int kcPadCalibration = 18;
constexpr int kcBiasWindow = 250;   // samples per bias window
constexpr int kcWarmupSamples = 10; // samples after registration that report rest values

// Calibration values in record order: rate bias X, Y, Z; X plus, X minus, Y plus, Y minus,
// Z plus, Z minus references; reference speed plus, minus; acceleration X plus, X minus,
// Y plus, Y minus, Z plus, Z minus; one unused value.
struct PadCalibration
{
    int16_t v[kcPadCalibration];
};

struct PadBiasTracker
{
    bool fEnabled;
    float bias[3];           // raw units
    float rawPerDegree[3];   // raw units per degree per second
    float stillThreshold[3]; // spread below which a window counts as still
    float quietThreshold[3];
    float stillLimit[3]; // largest bias change of a still window, raw units
    float quietLimit[3];
    int cWindow; // samples in the current window, 0-250
    float sum[3], min[3], max[3];
    float longSum[3];
    int cQuietWindows;
    int cWindowsSinceDecision;
};

struct PadMotion
{
    bool fCalibrationValid;
    float rateBias[3];
    float rateScale[3]; // radians per second per raw unit
    float accelOffset[3];
    float accelScale[3];  // g per raw unit
    float timeUnit;       // microseconds per sensor tick
    float orientation[4]; // x, y, z, w
    int32_t cWarmup;
    PadBiasTracker tracker;
};

// One sample's motion input and output.
struct PadMotionSample
{
    uint32_t sensorTime;
    int16_t rawRate[3];
    int16_t rawAccel[3];
    float angularVelocity[3];
    float acceleration[3];
    float orientation[4];
};

// Computes the calibration at registration; false leaves the pad without motion values.
bool PadMotionCalibrate(PadMotion *pMotion, const PadCalibration &cal, bool fPreviousPad);

// One sample. pPrev is the newest stored sample (null: none yet); fPreviousPad selects the
// 16-bit sensor clock.
void PadMotionStep(PadMotion *pMotion, PadMotionSample *pSample, const PadMotionSample *pPrev,
                   bool fPreviousPad);

// The tracker alone: true when the window produced a new bias (written to pBias).
bool PadBiasTrackerStep(PadBiasTracker *pTracker, const int16_t *pRawRate, float *pBias);

} // namespace padlib
