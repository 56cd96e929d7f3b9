#include "ne/core/random.h"

#include "ne/math/vec.h"

#include <cmath>

namespace {

// The seed of the CRand whose outputs start the global state.
constexpr uint32_t s_seedIsaacInit = 47;
constexpr int s_cIsaacScramble = 2;
constexpr float s_flTwoToMinus32 = 2.3283064e-10f;

// ISAAC's initial mix of eight words.
constexpr void MixIsaac(uint32_t *w)
{
    w[0] ^= w[1] << 11;
    w[3] += w[0];
    w[1] += w[2];
    w[1] ^= w[2] >> 2;
    w[4] += w[1];
    w[2] += w[3];
    w[2] ^= w[3] << 8;
    w[5] += w[2];
    w[3] += w[4];
    w[3] ^= w[4] >> 16;
    w[6] += w[3];
    w[4] += w[5];
    w[4] ^= w[5] << 10;
    w[7] += w[4];
    w[5] += w[6];
    w[5] ^= w[6] >> 4;
    w[0] += w[5];
    w[6] += w[7];
    w[6] ^= w[7] << 8;
    w[1] += w[6];
    w[7] += w[0];
    w[7] ^= w[0] >> 9;
    w[2] += w[7];
    w[0] += w[1];
}

constexpr void SeedIsaac(CIsaac *pisaac, bool fKeepState)
{
    pisaac->a = pisaac->b = pisaac->c = 0;
    pisaac->iNext = CIsaac::s_cWord;
    if (fKeepState)
        return;
    CRand rand(s_seedIsaacInit);
    uint32_t w[8] = {};
    for (uint32_t &u : w)
        u = rand.NextU32();
    for (int i = 0; i < s_cIsaacScramble; ++i)
        MixIsaac(w);
    for (int i = 0; i < CIsaac::s_cWord; i += 8) {
        MixIsaac(w);
        for (int k = 0; k < 8; ++k)
            pisaac->mm[i + k] = w[k];
    }
}

constexpr CIsaac IsaacSeeded()
{
    CIsaac isaac{};
    SeedIsaac(&isaac, false);
    return isaac;
}

// Built at compile time, so an initialiser of any source file may already draw from it.
// Main thread only; no lock.
constinit CIsaac g_isaac = IsaacSeeded();

} // namespace

float Fraction01(uint32_t u)
{
    const float f = float(u) * s_flTwoToMinus32;
    return f < 1.0f ? f : std::nextafter(1.0f, 0.0f);
}

float RandomFloat01()
{
    return Fraction01(IsaacGlobal().NextU32());
}

void CIsaac::Seed(bool fKeepState)
{
    SeedIsaac(this, fKeepState);
}

uint32_t CIsaac::NextU32()
{
    if (iNext > s_cWord - 1) {
        c += 1;
        b += c;
        for (int i = 0; i < s_cWord; ++i) {
            const uint32_t x = mm[i];
            switch (i & 3) {
            case 0:
                a ^= a << 13;
                break;
            case 1:
                a ^= a >> 6;
                break;
            case 2:
                a ^= a << 2;
                break;
            default:
                a ^= a >> 16;
                break;
            }
            a += mm[(i + 128) & 0xff];
            const uint32_t y = mm[(x >> 2) & 0xff] + a + b;
            mm[i] = y;
            b = mm[(y >> 10) & 0xff] + x;
            rsl[i] = b;
        }
        iNext = 0;
    }
    return rsl[iNext++];
}

CIsaac &IsaacGlobal()
{
    return g_isaac;
}

float RandFloatRange(float lo, float hi)
{
    const uint32_t u = IsaacGlobal().NextU32();
    if (!(lo < hi) && !(hi < lo))
        return lo;
    const float r = float(u) * s_flTwoToMinus32 * (hi - lo) + lo;
    // Rounding may land on hi itself; the far end stays excluded whichever
    // way the range runs.
    const bool fReachedHi = lo < hi ? !(r < hi) : !(r > hi);
    return fReachedHi ? std::nextafter(hi, lo) : r;
}

float RandGaussian(CIsaac &isaac)
{
    float u, v, s;
    do {
        u = Fraction01(isaac.NextU32()) * 2.0f - 1.0f;
        v = Fraction01(isaac.NextU32()) * 2.0f - 1.0f;
        s = u * u + v * v;
    } while (!(s > 0.0f && s <= 1.0f));
    return u * std::sqrt(-2.0f * std::log(s) / s);
}

float RandJitter(float centre, float spread, float sharpness)
{
    if (sharpness <= 0.0f)
        return RandFloatRange(centre - spread, centre + spread);
    constexpr float kSharpnessScale = 30.0f;
    const float d = RandFloatRange(-1.0f, 1.0f);
    const float k = kSharpnessScale * sharpness * sharpness * sharpness;
    const float e = 0.1f / (k + 1.0f);
    const float g = 4.0f / (k + 0.001f);
    const float shape = 1.0f / (e + 1.0f - d) + d * g - 1.0f / (d + e + 1.0f);
    const float peak = 1.0f / e + g - 1.0f / (e + 2.0f);
    return centre + spread * shape / peak;
}

float RadicalInverse(int n, int base)
{
    // Bases below 2 have no digits to mirror (and would never terminate).
    if (n <= 0 || base < 2)
        return 0.0f;
    const float inv = 1.0f / float(base);
    float scale = inv;
    float r = 0.0f;
    while (n > 0) {
        r += float(n % base) * scale;
        n /= base;
        scale *= inv;
    }
    return r;
}

float RadicalInverse7(int n)
{
    return RadicalInverse(n, 7);
}

void HaltonPoint(SVec4 &out, int i, int n)
{
    // An empty sequence length has no position along it.
    const float f = n > 0 ? float(i) / float(n) : 0.0f;
    out = {RadicalInverse(i, 2), RadicalInverse(i, 3), f, f};
}

void HaltonPoint3(SVec4 &out, int i)
{
    const float z = RadicalInverse(i, 13);
    out = {RadicalInverse(i, 7), RadicalInverse(i, 11), z, z};
}
