#include "ne/environ/wind.h"

#include "ne/cine/polycutplayer.h"
#include "ne/core/frameclock.h"
#include "ne/environ/noise.h"
#include "ne/environ/renderparams.h"
#include "ne/environ/timeofday.h"
#include "ne/gfx/frameuploadring.h"
#include "ne/render/windconstants.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

using SWindParams = CTimeOfDay::SWindParams;

constexpr float k2Pi = 2.0f * std::numbers::pi_v<float>;
constexpr float kdistPhase = 6600.0f; // wind distance per radian of gust phase
constexpr float kgustTimeWrap = 1080.0f;
constexpr float kdistOffsetWrap = 47520000.0f; // world distance the gust maps scroll before wrapping
constexpr float kturbulenceReset = 4320000.0f;
constexpr float kspeedTurbulenceMin = 220.0f, kspeedTurbulenceMax = 3520.0f;
constexpr SVec4 kvecTurbulenceAxes = {0.7f, 0.1f, 1.0f, 1.0f};

// The normalised horizontal direction; (1, 0) when it has no horizontal part.
void Direction(const SWindParams &wind, float *pdx, float *pdy)
{
    const float x = wind.vecDirection.x, y = wind.vecDirection.y;
    const float lenSq = x * x + y * y;
    if (lenSq <= 1e-30f) {
        *pdx = 1.0f;
        *pdy = 0.0f;
        return;
    }
    const float rLen = 1.0f / std::sqrt(lenSq);
    *pdx = x * rLen;
    *pdy = y * rLen;
}

float GustSpeed(const SWindParams &wind, const SVec4 &pos, float speed)
{
    if (!(wind.gustAmplitude > 0.0f) || !(wind.gustDensity > 0.0f))
        return speed;
    const SVec4 uv = {pos.x / wind.vecGustMapScale.x + wind.gustOffset[0],
                      pos.y / wind.vecGustMapScale.y + wind.gustOffset[1], wind.gustTime, 0.0f};
    const float n = PerlinNoise4D(uv);
    const float density = wind.gustDensity;
    const float g = std::clamp((n + 1.0f) * 0.5f / density + (1.0f - 1.0f / density), 0.0f, 1.0f);
    return speed + g * speed * wind.gustAmplitude;
}

SVec4 WindAtPoint(const SWindParams &wind, const SVec4 &pos)
{
    float dx, dy;
    Direction(wind, &dx, &dy);
    const float speed = GustSpeed(wind, pos, wind.speed);
    return {dx * speed, dy * speed, wind.zVelocity, 0.0f};
}

SVec4 WindGustAtPoint(const SWindParams &wind, const SVec4 &pos)
{
    float dx, dy;
    Direction(wind, &dx, &dy);
    const float speedBase = wind.speed;
    const float e = GustSpeed(wind, pos, speedBase);
    const SVec4 uv = {pos.x / wind.vecGustMapScaleHighFreq.x + wind.gustOffsetHighFreq[0],
                      pos.y / wind.vecGustMapScaleHighFreq.y + wind.gustOffsetHighFreq[1], wind.gustTime,
                      0.0f};
    const float f = PerlinNoise4D(uv);
    const float m = wind.gustMinimumHighFreq;
    const float speed = std::max(e + speedBase * ((f * (m + 1.0f) + (m - 1.0f)) * 0.5f), 0.0f);
    return {dx * speed, dy * speed, wind.zVelocity, 0.0f};
}

float WrapInto(float x, float range)
{
    x = std::fmod(x, range);
    return x < 0.0f ? x + range : x;
}

// Keeps an offset within plus or minus the bound by stepping it back by the bound.
float WrapOffset(float offset, float bound)
{
    if (offset > bound)
        return offset - bound;
    if (offset < -bound)
        return offset + bound;
    return offset;
}

} // namespace

float GustSpeedAtPoint(const SVec4 &pos, float speed)
{
    return GustSpeed(g_timeofday.m_wind, pos, speed);
}

float PrevGustSpeedAtPoint(const SVec4 &pos, float speed)
{
    return GustSpeed(g_timeofday.m_windPrev, pos, speed);
}

SVec4 ComputeWindAtPoint(const SVec4 &pos)
{
    return WindAtPoint(g_timeofday.m_wind, pos);
}

SVec4 ComputeWindGustAtPoint(const SVec4 &pos)
{
    return WindGustAtPoint(g_timeofday.m_wind, pos);
}

SVec4 ComputePrevWindAtPoint(const SVec4 &pos)
{
    return WindAtPoint(g_timeofday.m_windPrev, pos);
}

SVec4 ComputePrevWindGustAtPoint(const SVec4 &pos)
{
    return WindGustAtPoint(g_timeofday.m_windPrev, pos);
}

SVec4 ComputeWindVector()
{
    const SWindParams &wind = g_timeofday.m_wind;
    float dx, dy;
    Direction(wind, &dx, &dy);
    return {dx * wind.speed, dy * wind.speed, 0.0f, 0.0f};
}

void UpdateWind()
{
    CTimeOfDay &tod = g_timeofday;
    SWindParams &wind = tod.m_wind;
    const SRenderParamRow *arow = g_renderParams.blockFrame.m_arow;
    const float dt = g_frameclock.m_aclk[CLOCKK_Effects].m_dt;
    const float speed = wind.speed;
    const float rateVariance = wind.gustVarianceRate;
    const float speedTravel = wind.gustTravelSpeed;
    const float speedTravelHighFreq = arow[RTWK_GustTravelSpeedHighFreq].value.fl;
    const float ak[2] = {1.0f / wind.vecGustMapScale.x, 1.0f / wind.vecGustMapScale.y};
    const float akHigh[2] = {1.0f / wind.vecGustMapScaleHighFreq.x, 1.0f / wind.vecGustMapScaleHighFreq.y};
    float adir[2];
    Direction(wind, &adir[0], &adir[1]);

    const bool fOverridden = arow[RTWK_WindTimeOverride].fSet || arow[RTWK_GustTimeOverride].fSet ||
                             arow[RTWK_GustOffsetOverride].fSet || arow[RTWK_GustOffsetHighFreqOverride].fSet;
    if (!fOverridden) {
        tod.m_radGustPhase = WrapInto(tod.m_radGustPhase + dt * speed / kdistPhase, k2Pi);
        wind.gustTime = WrapInto(wind.gustTime + dt * rateVariance, kgustTimeWrap);
        for (int i = 0; i < 2; ++i) {
            wind.gustOffset[i] -= adir[i] * speed * speedTravel * dt * ak[i];
            wind.gustOffsetHighFreq[i] -= adir[i] * speed * speedTravelHighFreq * dt * akHigh[i];
        }
    } else {
        // A cinematic's wind is a function of its own time, so every playback repeats it.
        const float tCine = g_pPolycutPlaying ? g_pPolycutPlaying->m_tElapsed : 0.0f;
        tod.m_radGustPhase =
            WrapInto(arow[RTWK_WindTimeOverride].value.fl + speed * tCine / kdistPhase, k2Pi);
        wind.gustTime = WrapInto(arow[RTWK_GustTimeOverride].value.fl + rateVariance * tCine, kgustTimeWrap);
        const float *aflOffset = &arow[RTWK_GustOffsetOverride].value.vec.x;
        const float *aflOffsetHigh = &arow[RTWK_GustOffsetHighFreqOverride].value.vec.x;
        for (int i = 0; i < 2; ++i) {
            wind.gustOffset[i] = aflOffset[i] * ak[i] - adir[i] * speed * speedTravel * tCine * ak[i];
            wind.gustOffsetHighFreq[i] =
                aflOffsetHigh[i] * akHigh[i] - adir[i] * speed * speedTravelHighFreq * tCine * akHigh[i];
        }
    }
    for (int i = 0; i < 2; ++i) {
        wind.gustOffset[i] = WrapOffset(wind.gustOffset[i], kdistOffsetWrap * ak[i]);
        wind.gustOffsetHighFreq[i] = WrapOffset(wind.gustOffsetHighFreq[i], kdistOffsetWrap * akHigh[i]);
    }

    const float s = std::clamp(speed, kspeedTurbulenceMin, kspeedTurbulenceMax);
    const float rate = ((0.00434842f - s * 6.387186e-7f) * s + 0.5833333f) * dt * 15.0f;
    SVec4 vecTurbulence = wind.vecTurbulence + kvecTurbulenceAxes * rate;
    if (vecTurbulence.x > kturbulenceReset || vecTurbulence.y > kturbulenceReset ||
        vecTurbulence.z > kturbulenceReset || vecTurbulence.w > kturbulenceReset)
        vecTurbulence = {};
    wind.vecTurbulence = vecTurbulence;

    // Last frame's record goes up again as this frame's previous constants, beside the new one.
    tod.m_windconstPrev = tod.m_windconstCur;
    auto *pconstPrev = static_cast<SWindConstants *>(g_frameuploadring.PAlloc(sizeof(SWindConstants)));
    std::memcpy(pconstPrev, &tod.m_windconstPrev, sizeof(SWindConstants));
    auto *pconstCur = static_cast<SWindConstants *>(g_frameuploadring.PAlloc(sizeof(SWindConstants)));
    WriteWindConstants(pconstCur);
    tod.m_windconstCur = *pconstCur;
    tod.m_pwindconstUploadPrev = pconstPrev;
    tod.m_pwindconstUploadCur = pconstCur;
}
