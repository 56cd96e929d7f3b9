#include "extern/padlib/padmotion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace padlib {

namespace {

constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kCurrentPadTickUs = 0.33333334f;
constexpr float kPreviousPadTickUs = 5.3333335f;
constexpr int kcDecisionWindows = 6;    // windows between two long-term decisions
constexpr int kcQuietWindowsNeeded = 4; // of those, how many must be quiet

void ClearWindow(PadBiasTracker *pT)
{
    pT->cWindow = 0;
    for (int i = 0; i < 3; ++i)
        pT->sum[i] = pT->min[i] = pT->max[i] = 0.0f;
}

void ClearLongTerm(PadBiasTracker *pT)
{
    for (float &s : pT->longSum)
        s = 0.0f;
    pT->cQuietWindows = 0;
    pT->cWindowsSinceDecision = 0;
}

void SetRest(float *pAngular, float *pAccel, float *pOrient)
{
    pAngular[0] = pAngular[1] = pAngular[2] = 0.0f;
    pAccel[0] = 0.0f;
    pAccel[1] = 1.0f;
    pAccel[2] = 0.0f;
    pOrient[0] = pOrient[1] = pOrient[2] = 0.0f;
    pOrient[3] = 1.0f;
}

} // namespace

bool PadMotionCalibrate(PadMotion *pMotion, const PadCalibration &cal, bool fPreviousPad)
{
    const int16_t *v = cal.v;
    PadMotion &m = *pMotion;
    m.fCalibrationValid = false;
    float range[3];
    for (int i = 0; i < 3; ++i) {
        float bias = v[i];
        range[i] = std::fabs(v[3 + 2 * i] - bias) + std::fabs(v[4 + 2 * i] - bias);
        // Equal references measure no turn at all: such a sensor cannot be scaled.
        if (range[i] == 0.0f || v[3 + 2 * i] == v[4 + 2 * i])
            return false;
    }
    const float speedPlus = v[9], speedMinus = v[10];
    const float reference = (speedPlus + speedMinus) / 2.0f * kRadiansPerDegree;
    for (int i = 0; i < 3; ++i) {
        m.rateScale[i] = reference / (range[i] / 2.0f);
        m.rateBias[i] = v[i];
        const float plus = v[11 + 2 * i], minus = v[12 + 2 * i];
        const float s = std::fabs(plus) + std::fabs(minus);
        m.accelOffset[i] = plus - s / 2.0f;
        m.accelScale[i] = s != 0.0f ? 2.0f / s : 0.0f;
    }
    m.timeUnit = fPreviousPad ? kPreviousPadTickUs : kCurrentPadTickUs;
    m.orientation[0] = m.orientation[1] = m.orientation[2] = 0.0f;
    m.orientation[3] = 1.0f;
    m.cWarmup = 0;
    m.fCalibrationValid = true;

    PadBiasTracker &t = m.tracker;
    std::memset(&t, 0, sizeof(t));
    if (v[9] != 0 && v[10] != 0) {
        for (int i = 0; i < 3; ++i) {
            const float a = std::fabs(v[3 + 2 * i] - float(v[i])) / speedPlus;
            t.bias[i] = v[i];
            t.rawPerDegree[i] = a;
            t.stillThreshold[i] = 2.0f * a * a;
            t.quietThreshold[i] = 2.0f * (3.0f * a) * (3.0f * a);
            t.stillLimit[i] = 6.0f * a;
            t.quietLimit[i] = 0.5f * a;
        }
        t.fEnabled = true;
    }
    return true;
}

bool PadBiasTrackerStep(PadBiasTracker *pT, const int16_t *pRawRate, float *pBias)
{
    PadBiasTracker &t = *pT;
    if (!t.fEnabled)
        return false;
    for (int i = 0; i < 3; ++i) {
        const float r = pRawRate[i];
        t.sum[i] += r;
        if (t.cWindow == 0 || r < t.min[i])
            t.min[i] = r;
        if (t.cWindow == 0 || r > t.max[i])
            t.max[i] = r;
    }
    if (++t.cWindow != kcBiasWindow)
        return false;

    ++t.cWindowsSinceDecision;
    float mean[3];
    bool fStill = true, fQuiet = true;
    for (int i = 0; i < 3; ++i) {
        mean[i] = t.sum[i] / float(kcBiasWindow);
        const float lo = mean[i] - t.min[i], hi = t.max[i] - mean[i];
        const float spread = lo * lo + hi * hi;
        fStill = fStill && spread < t.stillThreshold[i];
        fQuiet = fQuiet && spread < t.quietThreshold[i];
    }
    if (fStill) {
        for (int i = 0; i < 3; ++i)
            t.bias[i] -= std::clamp(t.bias[i] - mean[i], -t.stillLimit[i], t.stillLimit[i]);
        ClearLongTerm(&t);
        ClearWindow(&t);
        std::memcpy(pBias, t.bias, sizeof(t.bias));
        return true;
    }
    if (fQuiet) {
        for (int i = 0; i < 3; ++i)
            t.longSum[i] += t.sum[i];
        ++t.cQuietWindows;
    }
    if (t.cWindowsSinceDecision != kcDecisionWindows) {
        ClearWindow(&t);
        return false;
    }
    if (t.cQuietWindows < kcQuietWindowsNeeded) {
        ClearLongTerm(&t);
        ClearWindow(&t);
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        const float longMean = t.longSum[i] / float(kcBiasWindow * t.cQuietWindows);
        t.bias[i] -= std::clamp(t.bias[i] - longMean, -t.quietLimit[i], t.quietLimit[i]);
    }
    ClearLongTerm(&t);
    ClearWindow(&t);
    std::memcpy(pBias, t.bias, sizeof(t.bias));
    return true;
}

void PadMotionStep(PadMotion *pMotion, PadMotionSample *pS, const PadMotionSample *pPrev, bool fPreviousPad)
{
    PadMotion &m = *pMotion;
    if (m.cWarmup < kcWarmupSamples) {
        SetRest(pS->angularVelocity, pS->acceleration, pS->orientation);
        m.orientation[0] = m.orientation[1] = m.orientation[2] = 0.0f;
        m.orientation[3] = 1.0f;
        ++m.cWarmup;
        return;
    }
    float bias[3];
    if (PadBiasTrackerStep(&m.tracker, pS->rawRate, bias))
        std::memcpy(m.rateBias, bias, sizeof(bias));

    float w[3];
    for (int i = 0; i < 3; ++i) {
        w[i] = (pS->rawRate[i] - m.rateBias[i]) * m.rateScale[i];
        pS->angularVelocity[i] = w[i];
        pS->acceleration[i] = (pS->rawAccel[i] - m.accelOffset[i]) * m.accelScale[i];
    }
    if (pPrev) {
        uint32_t ticks;
        if (fPreviousPad) {
            const uint32_t now = pS->sensorTime & 0xFFFF, before = pPrev->sensorTime & 0xFFFF;
            ticks = now >= before ? now - before : now + 65536 - before;
        } else {
            ticks = pS->sensorTime - pPrev->sensorTime; // wraps modulo 2^32
        }
        const float dt = float(ticks) * m.timeUnit * 1e-6f;
        float *q = m.orientation;
        const float x = q[0], y = q[1], z = q[2], qw = q[3];
        float n[4] = {x + dt * (qw * w[0] + y * w[2] - z * w[1]) / 2.0f,
                      y + dt * (qw * w[1] + z * w[0] - x * w[2]) / 2.0f,
                      z + dt * (qw * w[2] + x * w[1] - y * w[0]) / 2.0f,
                      qw - dt * (x * w[0] + y * w[1] + z * w[2]) / 2.0f};
        const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2] + n[3] * n[3]);
        if (len > 0.0f)
            for (int i = 0; i < 4; ++i)
                q[i] = n[i] / len;
    }
    std::memcpy(pS->orientation, m.orientation, sizeof(m.orientation));
}

} // namespace padlib
