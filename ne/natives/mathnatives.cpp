// Elementary functions, clamps, interpolation, distances and random numbers for scripts.

#include "ne/anim/scripterror.h"
#include "ne/core/random.h"
#include "ne/math/scalar.h"
#include "ne/math/vec.h"
#include "ne/natives/nativebodies.h"

#include <cmath>

namespace {

constexpr int32_t kScriptErrorRandArgs = 2;

} // namespace

float NativeAbs(const CGlobalNativeCtx *, float gvalue)
{
    return std::fabs(gvalue);
}

float NativeSign(const CGlobalNativeCtx *, float g)
{
    return g >= 0.0f ? 1.0f : -1.0f; // -0.0 gives 1, NaN -1
}

float NativeSquare(const CGlobalNativeCtx *, float g)
{
    return g * g;
}

float NativeSqrt(const CGlobalNativeCtx *, float g)
{
    return std::sqrt(g);
}

float NativePow(const CGlobalNativeCtx *, float gbase, float gexp)
{
    return std::pow(gbase, gexp);
}

float NativeSin(const CGlobalNativeCtx *, float g)
{
    return std::sin(g);
}

float NativeCos(const CGlobalNativeCtx *, float g)
{
    return std::cos(g);
}

float NativeTan(const CGlobalNativeCtx *, float g)
{
    return std::tan(g);
}

float NativeModPositive(const CGlobalNativeCtx *, float gvalue, float gdivisor)
{
    return FmodPositive(gvalue, gdivisor);
}

float NativeClamp(const CGlobalNativeCtx *, float gvalue, float gmin, float gmax)
{
    if (gvalue >= gmin)
        return gvalue < gmax ? gvalue : gmax;
    return gmin; // below gmin, or NaN
}

float NativeInterp(const CGlobalNativeCtx *, float u, float a, float b)
{
    return a + (b - a) * u;
}

float NativeLerp(const CGlobalNativeCtx *, float a, float b, float u)
{
    return a + (b - a) * u;
}

float NativeRandInRange(const CGlobalNativeCtx *, float gmin, float gmax)
{
    if (gmin > gmax) {
        RaiseScriptError(kScriptErrorRandArgs);
        return 0.0f;
    }
    return RandFloatRange(gmin, gmax);
}

float NativeRandInLm(const CGlobalNativeCtx *, const SVec4 &lm)
{
    if (lm.y < lm.x) {
        RaiseScriptError(kScriptErrorRandArgs);
        return 0.0f;
    }
    return RandFloatRange(lm.x, lm.y);
}

float NativeDot(const CGlobalNativeCtx *, const SVec4 &vec1, const SVec4 &vec2)
{
    return Dot3(vec1, vec2);
}

float NativeDistSquared(const CGlobalNativeCtx *, const SVec4 &pos1, const SVec4 &pos2)
{
    return LengthSq(SVec4{pos1.x - pos2.x, pos1.y - pos2.y, pos1.z - pos2.z, 0.0f});
}

float NativeDistSquaredXY(const CGlobalNativeCtx *, const SVec4 &pos1, const SVec4 &pos2)
{
    return LengthSqXY(SVec4{pos1.x - pos2.x, pos1.y - pos2.y, 0.0f, 0.0f});
}
