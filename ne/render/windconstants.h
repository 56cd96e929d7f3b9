#pragma once

#include <cstdint>

// The wind record the shaders read: ten float4 values and the bindless index of the wind's
// texture, 164 bytes with no padding (the upload ring packs it as it stands).
//   0: normalised horizontal direction (x, y), WindSpeed, WindZVelocity
//   1: GustAmplitude, GustDensity, GustAmplitudeHighFreq, GustMinimumHighFreq
//   2: reciprocals of the gust map sizes: (1 / x, 1 / y) low frequency, then high frequency
//   3: gust offsets (x, y) low frequency, then high frequency, map units
//   4: GustScaleRangeHighFreq remapped to 0..1: (scale, bias, z, 0)
//   5: sine and cosine of GustMapRotationHighFreq, gust time, gust phase
//   6: (1, GustScaleAmountHighFreq x3)
//   7: turbulence
//   8: GustVarianceRate, GustTravelSpeed, 0, 0
//   9: zero
struct SWindConstants
{
    float aflVec[10][4];
    int32_t iSrvTexture;
};
static_assert(sizeof(SWindConstants) == 164);

// The built-in texture the record names while no wind texture is set.
constexpr int32_t kiBuiltinTextureWind = 80;

// Fills the record from the time-of-day object's current wind state.
void WriteWindConstants(SWindConstants *pconst);
