#include "ne/render/windconstants.h"

#include "ne/environ/timeofday.h"

#include <cmath>
#include <cstring>
#include <iterator>

namespace {

float Reciprocal(float x)
{
    return x != 0.0f ? 1.0f / x : 0.0f;
}

} // namespace

void WriteWindConstants(SWindConstants *pconst)
{
    const CTimeOfDay::SWindParams &wind = g_timeofday.m_wind;
    std::memset(pconst, 0, sizeof(*pconst));
    float(*av)[4] = pconst->aflVec;

    float dx = 1.0f, dy = 0.0f;
    const float lenSq = wind.vecDirection.x * wind.vecDirection.x + wind.vecDirection.y * wind.vecDirection.y;
    if (lenSq > 1e-30f) {
        const float rLen = 1.0f / std::sqrt(lenSq);
        dx = wind.vecDirection.x * rLen;
        dy = wind.vecDirection.y * rLen;
    }
    const float avec0[4] = {dx, dy, wind.speed, wind.zVelocity};
    const float avec1[4] = {wind.gustAmplitude, wind.gustDensity, wind.gustAmplitudeHighFreq,
                            wind.gustMinimumHighFreq};
    const float avec2[4] = {Reciprocal(wind.vecGustMapScale.x), Reciprocal(wind.vecGustMapScale.y),
                            Reciprocal(wind.vecGustMapScaleHighFreq.x),
                            Reciprocal(wind.vecGustMapScaleHighFreq.y)};
    const float avec3[4] = {wind.gustOffset[0], wind.gustOffset[1], wind.gustOffsetHighFreq[0],
                            wind.gustOffsetHighFreq[1]};
    // The high-frequency scale range [x, y] becomes scale and bias that map it onto 0..1.
    const float scaleRange = Reciprocal(wind.vecGustScaleRangeHighFreq.y - wind.vecGustScaleRangeHighFreq.x);
    const float avec4[4] = {scaleRange, -wind.vecGustScaleRangeHighFreq.x * scaleRange,
                            wind.vecGustScaleRangeHighFreq.z, 0.0f};
    const float avec5[4] = {std::sin(wind.radGustMapRotationHighFreq),
                            std::cos(wind.radGustMapRotationHighFreq), wind.gustTime,
                            g_timeofday.m_radGustPhase};
    const float avec6[4] = {wind.vecGustScaleAmountHighFreq.x, wind.vecGustScaleAmountHighFreq.y,
                            wind.vecGustScaleAmountHighFreq.z, wind.vecGustScaleAmountHighFreq.w};
    const float avec7[4] = {wind.vecTurbulence.x, wind.vecTurbulence.y, wind.vecTurbulence.z,
                            wind.vecTurbulence.w};
    const float avec8[4] = {wind.gustVarianceRate, wind.gustTravelSpeed, 0.0f, 0.0f};
    const float *const apfl[] = {avec0, avec1, avec2, avec3, avec4, avec5, avec6, avec7, avec8};
    for (int i = 0; i < int(std::size(apfl)); ++i)
        std::memcpy(av[i], apfl[i], sizeof(av[i]));
    // No wind texture can be set yet: the record always names the built-in one.
    pconst->iSrvTexture = kiBuiltinTextureWind;
}
