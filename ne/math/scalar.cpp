#include "ne/math/scalar.h"

#include "ne/math/vec.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

void SinCosRecord::Set(SinCosRecord &rec, float value, float angle)
{
    rec.fValue = value;
    rec.fAngle = angle;
    SinCos(angle, rec.fSin, rec.fCos);
}

float WrapAngle(float x)
{
    if (std::fabs(x) <= g_flPi)
        return x;
    float r = std::fmod(x + g_flPi, g_flTwoPi);
    if (r < 0.0f)
        r += g_flTwoPi;
    return r - g_flPi;
}

float WrapAngleNear(float a, float b)
{
    return b + WrapAngle(a - b);
}

float LerpAngle(float a, float b, float t)
{
    return WrapAngle(a + WrapAngle(b - a) * t);
}

float ClampAngleDelta(float x, float centre, float limit)
{
    float d = WrapAngle(x - centre);
    d = d < -limit ? -limit : (d > limit ? limit : d);
    return WrapAngle(centre + d);
}

float ClampAngleToArc(const SArc &arc, float x)
{
    return ClampAngleDelta(x, (arc.fStart + arc.fEnd) * 0.5f, (arc.fEnd - arc.fStart) * 0.5f);
}

int SinCos(float x, float &sine, float &cosine)
{
    constexpr float s_flInvPi = 0.31830987f;
    const float flTurns = x * s_flInvPi + 0.5f;
    const int cHalfTurn = static_cast<int>(flTurns);
    const int k = flTurns < 0.0f ? cHalfTurn - 1 : cHalfTurn;
    const float flK = static_cast<float>(k) * g_flPi;
    const bool fOdd = (k & 1) != 0;
    const float r = fOdd ? flK - x : x - flK;

    const float r2 = r * r;
    float s =
        r * (1.0f + r2 * (-0.16666657f + r2 * (0.0083330255f + r2 * (-0.00019807414f + r2 * 2.601887e-6f))));
    s = s > 1.0f ? 1.0f : (s < -1.0f ? -1.0f : s);
    const float c = std::sqrt(1.0f - s * s);
    sine = s;
    cosine = fOdd ? -c : c;
    return cHalfTurn;
}

float ClampAbs(float x, float limit)
{
    if (x > limit)
        return limit;
    return x > -limit ? x : -limit;
}

float ClampToRange(const SRange &range, float x)
{
    if (x < range.fLo)
        return range.fLo;
    if (x > range.fHi)
        return range.fHi;
    return x;
}

namespace {

constexpr float s_flRemapDegenerate = 1e-4f;

float Clamp01(float t)
{
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

// t of x in [a0, a1] clamped to [0, 1], shaped, then placed in [b0, b1]; a
// degenerate input range steps from b0 to b1 at a0.
template <bool fSmooth> float Remap(float a0, float a1, float b0, float b1, float x)
{
    const float flSpan = a1 - a0;
    if (!(std::fabs(flSpan) >= s_flRemapDegenerate))
        return x > a0 ? b1 : b0;
    float t = Clamp01((x - a0) / flSpan);
    if (fSmooth)
        t = t * t * (3.0f - 2.0f * t);
    return b0 + (b1 - b0) * t;
}

} // namespace

float RemapClamped(const SRemap &r, float x)
{
    return Remap<false>(r.fIn0, r.fIn1, r.fOut0, r.fOut1, x);
}

float RemapClampedInverse(const SRemap &r, float x)
{
    return Remap<false>(r.fOut0, r.fOut1, r.fIn0, r.fIn1, x);
}

float SmoothStepRemap(const SRemap &r, float x)
{
    return Remap<true>(r.fIn0, r.fIn1, r.fOut0, r.fOut1, x);
}

float RemapClampedOdd(const SRemap &r, float x)
{
    return x < 0.0f ? -RemapClamped(r, -x) : RemapClamped(r, x);
}

float SmoothStepRemapOdd(const SRemap &r, float x)
{
    return x < 0.0f ? -SmoothStepRemap(r, -x) : SmoothStepRemap(r, x);
}

bool FNearlyEqual(float a, float b, float epsilon)
{
    return epsilon > std::fabs(a - b);
}

float FmodPositive(float x, float m)
{
    const float r = std::fmod(x, m);
    return r < 0.0f ? r + m : r;
}

void LerpVec4Fields(float *aOut, const float *a, const float *b, float t)
{
    for (int i = 0; i < 4; ++i)
        aOut[i] = a[i] + (b[i] - a[i]) * t;
}

int SolveQuadratic(float a, float b, float c, float *aRoot)
{
    // With a = 0 the formula below yields an infinite or NaN "root"; solve
    // the linear equation instead.
    if (a == 0.0f) {
        if (b == 0.0f)
            return 0;
        aRoot[0] = -c / b;
        return 1;
    }
    const float inv = 1.0f / a;
    const float d = b * b - 4.0f * a * c;
    constexpr float s_flOneRoot = 1e-6f;
    if (!(std::fabs(inv * d) > s_flOneRoot)) {
        aRoot[0] = -b * 0.5f * inv;
        return 1;
    }
    if (d < 0.0f)
        return 0;
    const float q = -b * 0.5f - (b >= 0.0f ? 1.0f : -1.0f) * std::sqrt(d) * 0.5f;
    const float r0 = c / q;
    const float r1 = q * inv;
    aRoot[0] = r0 < r1 ? r0 : r1;
    aRoot[1] = r0 < r1 ? r1 : r0;
    return 2;
}

int SolveQuadraticVec(const SVec4 &coefficients, float x, float *aRoot)
{
    return SolveQuadratic(coefficients.z - x, coefficients.y - x, coefficients.x - x, aRoot);
}

namespace {
constexpr float s_flRelativeZero = 1e-6f;
}

int ClassifyQuadratic(float a, float b, float c)
{
    if (std::fabs(a) > s_flRelativeZero * std::fabs(b) + s_flRelativeZero * std::fabs(c))
        return 0;
    if (std::fabs(b) > s_flRelativeZero * std::fabs(c))
        return 1;
    return 2;
}

int SolveQuadraticSafe(float a, float b, float c, float *aRoot)
{
    switch (ClassifyQuadratic(a, b, c)) {
    case 0:
        return SolveQuadratic(a, b, c, aRoot);
    case 1:
        aRoot[0] = -c / b;
        return 1;
    default:
        return 0;
    }
}

// Written as quotient plus remainder test so that operands near the integer
// limits cannot overflow; the results are those of (a + b - 1) / b.
int DivRoundUp(int a, int b)
{
    return a <= 0 ? a / b : a / b + (a % b != 0);
}

int64_t DivRoundUp64(int64_t a, int64_t b)
{
    return a <= 0 ? a / b : a / b + (a % b != 0);
}

int DivFloor(int a, int b)
{
    return a < 0 ? a / b - (a % b != 0) : a / b;
}

int ModPositive(int a, int b)
{
    const int r = a % b;
    return r < 0 ? r + b : r;
}

// Halves round away from zero. Done in double: in float, x + 0.5 rounds
// 0.49999997 up to 1 and odd integers above 2^23 up to the next even one.
int RoundToInt(float x)
{
    const double d = x;
    return static_cast<int>(d >= 0.0 ? d + 0.5 : d - 0.5);
}

void LookupPiecewiseLinear(int cbStride, int count, const void *pTable, float x, float &fraction,
                           const void *&pEntry)
{
    const char *pb = static_cast<const char *>(pTable);
    auto key = [&](int i) {
        float f;
        std::memcpy(&f, pb + static_cast<std::ptrdiff_t>(i) * cbStride, sizeof(f));
        return f;
    };
    fraction = 0.0f;
    if (count <= 0) {
        pEntry = nullptr;
        return;
    }
    // Bisect while the remaining run is long; curve tables are short.
    constexpr int s_cScanMax = 7;
    while (count > s_cScanMax) {
        const int half = count / 2;
        if (x < key(half)) {
            count = half + 1;
        } else {
            pb += static_cast<std::ptrdiff_t>(half) * cbStride;
            count -= half;
        }
    }
    if (count == 1) {
        pEntry = pb;
        return;
    }
    for (int i = 0; i + 1 < count; ++i) {
        const float d = key(i + 1);
        if (x < d) {
            const float b = key(i);
            pEntry = pb + static_cast<std::ptrdiff_t>(i) * cbStride;
            fraction = x <= b ? 0.0f : (x - b) / (d - b);
            return;
        }
    }
    pEntry = pb + static_cast<std::ptrdiff_t>(count - 2) * cbStride;
    fraction = 1.0f;
}

int CompareFloatArrays(int n, const float *a, const float *b)
{
    for (int i = 0; i < n; ++i) {
        if (!(a[i] >= b[i]))
            return -1;
        if (a[i] > b[i])
            return 1;
    }
    return 0;
}

int CompareFloatKey(const void *a, const void *b)
{
    float fa, fb;
    std::memcpy(&fa, a, sizeof(fa));
    std::memcpy(&fb, b, sizeof(fb));
    if (!(fa >= fb))
        return -1;
    return fa > fb ? 1 : 0;
}

void SortItems(int cbRecord, int count, void *aRecord)
{
    if (count > 1)
        std::qsort(aRecord, static_cast<size_t>(count), static_cast<size_t>(cbRecord), CompareFloatKey);
}

int CompareBytesN(int n, const void *a, const void *b)
{
    const unsigned char *pa = static_cast<const unsigned char *>(a);
    const unsigned char *pb = static_cast<const unsigned char *>(b);
    for (int i = 0; i < n; ++i) {
        if (pa[i] != pb[i])
            return static_cast<int>(pa[i]) - static_cast<int>(pb[i]);
    }
    return 0;
}

float FloatFromHalf(uint16_t h)
{
    const uint32_t sign = static_cast<uint32_t>(h & 0x8000u) << 16;
    const uint32_t exp = (h >> 10) & 0x1fu;
    uint32_t mant = h & 0x3ffu;
    uint32_t bits;
    if (exp == 0x1f) {
        bits = sign | 0x7f800000u | (mant << 13); // infinity or NaN
    } else if (exp != 0) {
        bits = sign | ((exp + 112u) << 23) | (mant << 13);
    } else if (mant == 0) {
        bits = sign;
    } else {
        // Subnormal half: shift the mantissa up to a normal float.
        uint32_t e = 113;
        while ((mant & 0x400u) == 0) {
            mant <<= 1;
            --e;
        }
        bits = sign | (e << 23) | ((mant & 0x3ffu) << 13);
    }
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

// Round to nearest even; values beyond the half range become infinity, NaN
// stays NaN.
void HalfFromFloat(uint16_t &h, float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    const uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000u);
    const uint32_t abs = bits & 0x7fffffffu;
    if (abs >= 0x7f800000u) {
        h = static_cast<uint16_t>(sign | 0x7c00u | (abs > 0x7f800000u ? 0x200u : 0u));
        return;
    }
    if (abs >= 0x477ff000u) { // rounds to at least 65520: beyond the largest half
        h = static_cast<uint16_t>(sign | 0x7c00u);
        return;
    }
    if (abs < 0x38800000u) {     // below the smallest normal half
        if (abs < 0x33000000u) { // below half the smallest subnormal: zero
            h = sign;
            return;
        }
        const uint32_t e = abs >> 23;
        const uint32_t mant = (abs & 0x7fffffu) | 0x800000u;
        const uint32_t shift = 126u - e; // value / 2^-24 = mant >> shift
        const uint32_t q = mant >> shift;
        const uint32_t rem = mant & ((1u << shift) - 1u);
        const uint32_t halfway = 1u << (shift - 1u);
        const uint32_t r = q + ((rem > halfway || (rem == halfway && (q & 1u))) ? 1u : 0u);
        h = static_cast<uint16_t>(sign | r);
        return;
    }
    const uint32_t rebias = abs - 0x38000000u; // exponent 127 -> 15
    const uint32_t q = rebias >> 13;
    const uint32_t rem = rebias & 0x1fffu;
    const uint32_t r = q + ((rem > 0x1000u || (rem == 0x1000u && (q & 1u))) ? 1u : 0u);
    h = static_cast<uint16_t>(sign | r);
}

void UnpackHalf3(const uint16_t *aHalf, SVec4 &out)
{
    out = {FloatFromHalf(aHalf[0]), FloatFromHalf(aHalf[1]), FloatFromHalf(aHalf[2]), 0.0f};
}

void PackHalf3(uint16_t *aHalf, const SVec4 &v)
{
    HalfFromFloat(aHalf[0], v.x);
    HalfFromFloat(aHalf[1], v.y);
    HalfFromFloat(aHalf[2], v.z);
}

void ColorFromRgba8(uint32_t rgba, float *aOut)
{
    for (int i = 0; i < 4; ++i)
        aOut[i] = static_cast<float>((rgba >> (8 * i)) & 0xffu) / 255.0f;
}

void HsvFromRgb(SVec4 &out, const SVec4 &rgb)
{
    const float r = rgb.x > 0.0f ? rgb.x : 0.0f;
    const float g = rgb.y > 0.0f ? rgb.y : 0.0f;
    const float b = rgb.z > 0.0f ? rgb.z : 0.0f;
    const float v = std::fmax(r, std::fmax(g, b));
    const float delta = v - std::fmin(r, std::fmin(g, b));
    const float s = v == 0.0f ? 0.0f : Clamp01(delta / v);
    float h = 0.0f;
    if (s != 0.0f) {
        if (r == v)
            h = 60.0f * ((g - b) / delta);
        else if (g == v)
            h = 60.0f * ((b - r) / delta + 2.0f);
        else
            h = 60.0f * ((r - g) / delta + 4.0f);
        if (h < 0.0f)
            h += 360.0f;
    }
    out = {h, s, v, v};
}

void HsvToRgb(SVec4 &out, const SVec4 &hsv)
{
    // Hue is an angle: a negative hue is taken modulo 360 like any other.
    const float h = FmodPositive(hsv.x, 360.0f);
    const float s = Clamp01(hsv.y);
    const float v = hsv.z > 0.0f ? hsv.z : 0.0f;
    if (s == 0.0f) {
        out = {v, v, v, v};
        return;
    }
    // Sector 6 (h rounding up to 360) counts as 0; NaN lands in sector 0.
    const float flSector = h / 60.0f;
    const int i = flSector >= 0.0f && flSector < 6.0f ? static_cast<int>(flSector) : 0;
    const float f = flSector - static_cast<float>(i);
    const float aVal[4] = {v, v * (1.0f - s), v * (1.0f - s * f), v * (1.0f - s * (1.0f - f))}; // v, p, q, t
    // Per sector, which of v, p, q, t goes to red, green and blue.
    static constexpr int s_aaiSector[6][3] = {{0, 3, 1}, {2, 0, 1}, {1, 0, 3},
                                              {1, 2, 0}, {3, 1, 0}, {0, 1, 2}};
    const int *ai = s_aaiSector[i];
    out = {aVal[ai[0]], aVal[ai[1]], aVal[ai[2]], aVal[ai[2]]};
}

float SrgbToLinear(float c)
{
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

namespace {

float RadicalInverse(int n, int base)
{
    const float flInvBase = 1.0f / float(base);
    float fl = 0.0f;
    float flDigit = flInvBase;
    for (; n > 0; n /= base) {
        fl += float(n % base) * flDigit;
        flDigit *= flInvBase;
    }
    return fl;
}

} // namespace

SVec4 RadicalInverseTriple(int n)
{
    if (n <= 0)
        return {0.0f, 0.0f, 0.0f, 0.0f};
    return {RadicalInverse(n, 7), RadicalInverse(n, 11), RadicalInverse(n, 13), 0.0f};
}
