#pragma once

#include <bit>
#include <cstdint>

struct SVec4;

// ISAAC generator. The global one feeds gameplay, AI and effect randomness;
// it takes no lock and is used from the main thread only.
struct CIsaac
{
    static constexpr int s_cWord = 256;

    uint32_t a;
    uint32_t b;
    uint32_t c;
    uint32_t mm[s_cWord]; // internal state
    int iNext;            // next result; s_cWord: regenerate first
    uint32_t rsl[s_cWord];

    // Clears the accumulators and forces a regeneration on the next draw.
    // With fKeepState set, mm is left as the caller filled it; otherwise it
    // gets the engine's fixed initial state.
    void Seed(bool fKeepState);
    uint32_t NextU32();
};

// The engine's global generator, holding the Seed(false) state before any
// initialiser runs, so its stream is the same on every run.
CIsaac &IsaacGlobal();

// Small fast generator of four words for cheap, locally seeded streams.
struct CRand
{
    uint32_t a;
    uint32_t b;
    uint32_t c;
    uint32_t d;

    CRand() = default;
    constexpr explicit CRand(uint32_t seed) { Seed(seed); }
    // Usable in constant expressions: the global ISAAC state is built from one at compile time.
    constexpr void Seed(uint32_t seed)
    {
        a = s_uInitA;
        b = c = d = seed;
        for (int i = 0; i < s_cWarmUp; ++i)
            NextU32();
    }
    constexpr uint32_t NextU32()
    {
        const uint32_t e = a - std::rotl(b, 27);
        a = b ^ std::rotl(c, 17);
        b = c + d;
        c = d + e;
        d = e + a;
        return d;
    }

private:
    static constexpr uint32_t s_uInitA = 0xf1ea5eed;
    static constexpr int s_cWarmUp = 10;
};

// A 32-bit draw as a fraction in [0, 1): u x 2^-32, the largest float below 1 where that
// rounds to 1.
float Fraction01(uint32_t u);
// The next draw of the global generator as a fraction in [0, 1).
float RandomFloat01();

// Uniform in [lo, hi) (or (hi, lo] when hi < lo) from the global generator;
// always draws once. lo when the range is empty or either end is NaN.
float RandFloatRange(float lo, float hi);
// Standard normal deviate by the polar method.
float RandGaussian(CIsaac &isaac);
// Around centre within +-spread; sharpness > 0 peaks the distribution.
float RandJitter(float centre, float spread, float sharpness);

// Low-discrepancy sequences. The radical inverse is 0 for n <= 0.
float RadicalInverse(int n, int base);
float RadicalInverse7(int n);
// (RadicalInverse(i, 2), RadicalInverse(i, 3), i / n, i / n).
void HaltonPoint(SVec4 &out, int i, int n);
// Bases 7, 11, 13, 13; all zero for i <= 0.
void HaltonPoint3(SVec4 &out, int i);
