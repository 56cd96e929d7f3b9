// Integer helpers, float-to-int conversions and inverse trigonometry for scripts.

#include "ne/anim/scripterror.h"
#include "ne/core/hashname.h"
#include "ne/core/random.h"
#include "ne/core/str.h"
#include "ne/math/angle.h"
#include "ne/math/scalar.h"
#include "ne/math/spring.h"
#include "ne/math/vec.h"
#include "ne/natives/nativebodies.h"
#include "ne/script/splicelist.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>

namespace {

constexpr int32_t kScriptErrorRandRange = 2;
constexpr float kflRadiansPerDegree = 0.0174532942f; // one unit in the last place above pi / 180

// The processor's truncating conversion: INT_MIN outside [-2^31, 2^31) and for NaN.
int32_t NIntFromFloat(float g)
{
    constexpr float kflTwo31 = 2147483648.0f;
    if (!(g >= -kflTwo31 && g < kflTwo31))
        return INT_MIN;
    return int32_t(g);
}

} // namespace

int32_t NativeIntAbs(const CGlobalNativeCtx *, int32_t nvalue)
{
    // In unsigned arithmetic INT_MIN stays INT_MIN instead of overflowing.
    const uint32_t u = uint32_t(nvalue);
    return int32_t(nvalue < 0 ? 0u - u : u);
}

int32_t NativeIntSign(const CGlobalNativeCtx *, int32_t n)
{
    return n < 0 ? -1 : 1;
}

int32_t NativeIntXor(const CGlobalNativeCtx *, int32_t n1, int32_t n2)
{
    return n1 ^ n2;
}

int32_t NativeIntShiftLeft(const CGlobalNativeCtx *, int32_t n, int32_t cbitshift)
{
    return int32_t(uint32_t(n) << (uint32_t(cbitshift) & 31u));
}

int32_t NativeIntLog2(const CGlobalNativeCtx *, int32_t n)
{
    return n == 0 ? -1 : 31 - std::countl_zero(uint32_t(n));
}

int32_t NativeIntModPositive(const CGlobalNativeCtx *, int32_t nvalue, int32_t ndivisor)
{
    // A divisor of 0 gives 0; -1 is computed without the INT_MIN / -1 overflow.
    if (ndivisor == 0 || ndivisor == -1)
        return 0;
    return ModPositive(nvalue, ndivisor);
}

int32_t NativeIntRandInRange(const CGlobalNativeCtx *, int32_t nmin, int32_t nmax)
{
    if (nmin > nmax) {
        RaiseScriptError(kScriptErrorRandRange);
        return 0;
    }
    const uint32_t u = IsaacGlobal().NextU32();
    const uint32_t cValue = uint32_t(nmax) - uint32_t(nmin) + 1u; // 0: all 2^32 values
    return int32_t(uint32_t(nmin) + (cValue == 0 ? u : u % cValue));
}

int32_t NativeFloatFloor(const CGlobalNativeCtx *, float gvalue)
{
    return NIntFromFloat(std::floor(gvalue));
}

int32_t NativeFloatCeiling(const CGlobalNativeCtx *, float gvalue)
{
    return NIntFromFloat(std::ceil(gvalue));
}

int32_t NativeFloatTruncate(const CGlobalNativeCtx *, float gvalue)
{
    return NIntFromFloat(std::trunc(gvalue));
}

int32_t NativeFloatRound(const CGlobalNativeCtx *, float gvalue)
{
    return NIntFromFloat(std::floor(gvalue + 0.5f));
}

float NativeAcos(const CGlobalNativeCtx *, float g)
{
    return std::acos(g);
}

float NativeAsin(const CGlobalNativeCtx *, float g)
{
    return std::asin(g);
}

float NativeAtan(const CGlobalNativeCtx *, float g)
{
    return std::atan(g);
}

float NativeAtan2(const CGlobalNativeCtx *, float y, float x)
{
    return std::atan2(y, x);
}

float NativeRadiansFromDegrees(const CGlobalNativeCtx *, float deg)
{
    return deg * kflRadiansPerDegree;
}

float NativePointDistance(const CGlobalNativeCtx *, const SVec4 &pos1, const SVec4 &pos2)
{
    return Length(SVec4{pos1.x - pos2.x, pos1.y - pos2.y, pos1.z - pos2.z, 0.0f});
}

float NativePointDistanceXy(const CGlobalNativeCtx *, const SVec4 &pos1, const SVec4 &pos2)
{
    return LengthXY(SVec4{pos1.x - pos2.x, pos1.y - pos2.y, 0.0f, 0.0f});
}

float NativeVectorLength(const CGlobalNativeCtx *, const SVec4 &vec)
{
    return Length(vec);
}

float NativeVectorLengthXy(const CGlobalNativeCtx *, const SVec4 &vec)
{
    return LengthXY(vec);
}

CSpliceList *NativeQuadraticRoots(const CGlobalNativeCtx *, float a, float b, float c)
{
    float aRoot[2];
    const int cRoot = SolveQuadratic(a, b, c, aRoot);
    return PNativeListNew(kVarkFloat, cRoot, aRoot);
}

int32_t NativeStrCompareNoCase(const CGlobalNativeCtx *, const CStr &stra, const CStr &strb)
{
    // ASCII letters fold; every other byte compares as it is.
    const auto chFold = [](unsigned char ch) { return ch >= 'A' && ch <= 'Z' ? ch + ('a' - 'A') : int(ch); };
    const unsigned char *pa = reinterpret_cast<const unsigned char *>(stra.Psz());
    const unsigned char *pb = reinterpret_cast<const unsigned char *>(strb.Psz());
    for (;; ++pa, ++pb) {
        const int d = chFold(*pa) - chFold(*pb);
        if (d != 0 || *pa == 0)
            return d;
    }
}

float NativeAngleBetweenVectors(const CGlobalNativeCtx *, const SVec4 &vec1, const SVec4 &vec2)
{
    return AngleBetweenVectors(vec1, vec2, nullptr);
}

float NativeLerpAngle(const CGlobalNativeCtx *, float rad1, float rad2, float u)
{
    return LerpAngle(rad1, rad2, u);
}

float NativeWrapAngle(const CGlobalNativeCtx *, float g)
{
    return WrapAngle(g);
}

float NativePanOfVector(const CGlobalNativeCtx *, const SVec4 &vec)
{
    float yaw = 0.0f;
    YawPitchFromVec(vec, &yaw, nullptr);
    return yaw;
}

float NativeTiltOfVector(const CGlobalNativeCtx *, const SVec4 &vec)
{
    float pitch = 0.0f;
    YawPitchFromVec(vec, nullptr, &pitch);
    return pitch;
}

float NativeSmoothAngle(const CGlobalNativeCtx *, float radcur, float radtarget, float dt, const SApproachParams &smp)
{
    return SpringApproachAngle(radcur, radtarget, dt, smp, nullptr);
}

float NativeSmoothAngleAccel(const CGlobalNativeCtx *, float radcur, float dradcur, float radtarget, float dt,
                             const SApproachParams &smpa)
{
    return SpringApproachAngleClamped(radcur, dradcur, radtarget, dt, smpa, nullptr);
}

void NativeRgbaLerp(const CGlobalNativeCtx *, SRgba *presult, SRgba rgba1, SRgba rgba2, float u)
{
    const float uc = u > 0.0f ? std::min(u, 1.0f) : 0.0f; // NaN counts as 0
    const auto blend = [uc](uint8_t a, uint8_t b) { return uint8_t(float(a) + (float(b) - float(a)) * uc); };
    *presult = {blend(rgba1.r, rgba2.r), blend(rgba1.g, rgba2.g), blend(rgba1.b, rgba2.b), blend(rgba1.a, rgba2.a)};
}

int32_t NativeOidListHash(const CGlobalNativeCtx *, const SListView<uint64_t> *ploid)
{
    return int32_t(HashBytes997(uint32_t(ploid->m_c) * uint32_t(sizeof(uint64_t)), ploid->m_a, 0));
}
