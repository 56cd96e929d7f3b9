#include "ne/core/random.h"
#include "ne/math/vec.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Reference forms written out step by step from the algorithm definitions,
// in a different shape from the engine's code.
uint32_t Rotl(uint32_t x, int k)
{
    return (x << k) | (x >> (32 - k));
}

struct SRefRand
{
    uint32_t a, b, c, d;
    uint32_t Next()
    {
        const uint32_t e = a - Rotl(b, 27);
        a = b ^ Rotl(c, 17);
        b = c + d;
        c = d + e;
        d = e + a;
        return d;
    }
};

#define REF_MIX(a, b, c, d, e, f, g, h)                                                                      \
    {                                                                                                        \
        a ^= b << 11;                                                                                        \
        d += a;                                                                                              \
        b += c;                                                                                              \
        b ^= c >> 2;                                                                                         \
        e += b;                                                                                              \
        c += d;                                                                                              \
        c ^= d << 8;                                                                                         \
        f += c;                                                                                              \
        d += e;                                                                                              \
        d ^= e >> 16;                                                                                        \
        g += d;                                                                                              \
        e += f;                                                                                              \
        e ^= f << 10;                                                                                        \
        h += e;                                                                                              \
        f += g;                                                                                              \
        f ^= g >> 4;                                                                                         \
        a += f;                                                                                              \
        g += h;                                                                                              \
        g ^= h << 8;                                                                                         \
        b += g;                                                                                              \
        h += a;                                                                                              \
        h ^= a >> 9;                                                                                         \
        c += h;                                                                                              \
        a += b;                                                                                              \
    }

struct SRefIsaac
{
    uint32_t mm[256], rsl[256];
    uint32_t aa = 0, bb = 0, cc = 0;

    // One block: two half passes, the second reading the updated first half.
    void Generate()
    {
        bb += ++cc;
        uint32_t *m = mm, *r = rsl;
        uint32_t *m2 = mm + 128;
        uint32_t *const mend = mm + 128;
        auto step = [&](uint32_t mixed) {
            const uint32_t x = *m;
            aa = mixed + *(m2++);
            const uint32_t y = mm[(x >> 2) & 255] + aa + bb;
            *(m++) = y;
            bb = mm[(y >> 10) & 255] + x;
            *(r++) = bb;
        };
        while (m < mend) {
            step(aa ^ (aa << 13));
            step(aa ^ (aa >> 6));
            step(aa ^ (aa << 2));
            step(aa ^ (aa >> 16));
        }
        m2 = mm;
        while (m2 < mend) {
            step(aa ^ (aa << 13));
            step(aa ^ (aa >> 6));
            step(aa ^ (aa << 2));
            step(aa ^ (aa >> 16));
        }
    }

    // The engine's initial state: eight outputs of the small generator
    // seeded with 47, scrambled twice, then one mix per eight stored words.
    void InitEngine()
    {
        SRefRand rr{0xf1ea5eed, 47, 47, 47};
        for (int i = 0; i < 10; ++i)
            rr.Next();
        uint32_t a = rr.Next(), b = rr.Next(), c = rr.Next(), d = rr.Next();
        uint32_t e = rr.Next(), f = rr.Next(), g = rr.Next(), h = rr.Next();
        for (int i = 0; i < 2; ++i)
            REF_MIX(a, b, c, d, e, f, g, h);
        for (int i = 0; i < 256; i += 8) {
            REF_MIX(a, b, c, d, e, f, g, h);
            mm[i] = a, mm[i + 1] = b, mm[i + 2] = c, mm[i + 3] = d;
            mm[i + 4] = e, mm[i + 5] = f, mm[i + 6] = g, mm[i + 7] = h;
        }
    }

    // The published initialisation from an all-zero seed: golden-ratio
    // words scrambled four times, then two passes over the state.
    void InitPublishedZeroSeed()
    {
        uint32_t a, b, c, d, e, f, g, h;
        a = b = c = d = e = f = g = h = 0x9e3779b9;
        for (int i = 0; i < 4; ++i)
            REF_MIX(a, b, c, d, e, f, g, h);
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < 256; i += 8) {
                if (pass == 1) {
                    a += mm[i], b += mm[i + 1], c += mm[i + 2], d += mm[i + 3];
                    e += mm[i + 4], f += mm[i + 5], g += mm[i + 6], h += mm[i + 7];
                }
                REF_MIX(a, b, c, d, e, f, g, h);
                mm[i] = a, mm[i + 1] = b, mm[i + 2] = c, mm[i + 3] = d;
                mm[i + 4] = e, mm[i + 5] = f, mm[i + 6] = g, mm[i + 7] = h;
            }
        }
    }
};

std::vector<uint32_t> Draw(CIsaac &isaac, int n)
{
    std::vector<uint32_t> a;
    for (int i = 0; i < n; ++i)
        a.push_back(isaac.NextU32());
    return a;
}

// Makes the global generator hand out u on its next draw.
void ForceNextGlobal(uint32_t u)
{
    CIsaac &isaac = IsaacGlobal();
    if (isaac.iNext >= CIsaac::s_cWord)
        isaac.NextU32();
    isaac.rsl[isaac.iNext] = u;
}

} // namespace

TEST(Isaac, SeededStreamMatchesReferenceAcrossBlocks)
{
    SRefIsaac ref;
    ref.InitEngine();
    std::vector<uint32_t> expected;
    for (int block = 0; block < 3; ++block) {
        ref.Generate();
        expected.insert(expected.end(), ref.rsl, ref.rsl + 256);
    }
    CIsaac isaac;
    isaac.Seed(false);
    EXPECT_EQ(Draw(isaac, 768), expected);
}

TEST(Isaac, KeptStateReproducesThePublishedZeroSeedVectors)
{
    SRefIsaac ref;
    for (uint32_t &u : ref.mm)
        u = 0;
    ref.InitPublishedZeroSeed();
    CIsaac isaac;
    for (int i = 0; i < 256; ++i)
        isaac.mm[i] = ref.mm[i];
    isaac.Seed(true);

    // The published listing starts with the second block after seeding.
    const std::vector<uint32_t> first = Draw(isaac, 256);
    const std::vector<uint32_t> second = Draw(isaac, 4);
    const std::vector<uint32_t> published = {0xf650e4c8, 0xe448e96d, 0x98db2fb4, 0xf5fad54f};
    EXPECT_EQ(second, published);

    ref.aa = ref.bb = ref.cc = 0;
    ref.Generate();
    EXPECT_EQ(first, std::vector<uint32_t>(ref.rsl, ref.rsl + 256));
}

TEST(Isaac, FirstDrawGeneratesABlockAnd257thTheNext)
{
    CIsaac isaac;
    isaac.Seed(false);
    EXPECT_EQ(isaac.iNext, 256);
    const uint32_t u0 = isaac.NextU32();
    EXPECT_EQ(u0, isaac.rsl[0]);
    EXPECT_EQ(isaac.iNext, 1);
    for (int i = 1; i < 256; ++i)
        EXPECT_EQ(isaac.NextU32(), isaac.rsl[i]);
    const uint32_t rslLast = isaac.rsl[255];
    const uint32_t u256 = isaac.NextU32();
    EXPECT_EQ(isaac.iNext, 1);
    EXPECT_EQ(u256, isaac.rsl[0]);
    EXPECT_NE(isaac.rsl[255], rslLast);
}

TEST(Isaac, GlobalGeneratorStartsFromTheFixedSeed)
{
    CIsaac &global = IsaacGlobal();
    global.Seed(false);
    CIsaac local;
    local.Seed(false);
    EXPECT_EQ(Draw(global, 300), Draw(local, 300));
}

TEST(Rand, SeedWarmsUpFromTheFixedFirstWord)
{
    for (uint32_t seed : {0u, 1u, 47u, 0xdeadbeefu}) {
        SRefRand ref{0xf1ea5eed, seed, seed, seed};
        for (int i = 0; i < 10; ++i)
            ref.Next();
        CRand rand(seed);
        EXPECT_EQ(rand.a, ref.a);
        EXPECT_EQ(rand.b, ref.b);
        EXPECT_EQ(rand.c, ref.c);
        EXPECT_EQ(rand.d, ref.d);
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(rand.NextU32(), ref.Next()) << "seed " << seed << " draw " << i;
    }
}

TEST(Rand, SameSeedSameStreamOtherSeedOtherStream)
{
    CRand a(1234), b(1234), c(1235);
    int cDiffer = 0;
    for (int i = 0; i < 100; ++i) {
        const uint32_t u = a.NextU32();
        EXPECT_EQ(u, b.NextU32());
        cDiffer += u != c.NextU32();
    }
    EXPECT_GT(cDiffer, 90);
}

TEST(RandFloatRange, EmptyRangeReturnsLoAndStillDraws)
{
    IsaacGlobal().Seed(false);
    CIsaac copy = IsaacGlobal();
    EXPECT_EQ(RandFloatRange(2.0f, 2.0f), 2.0f);
    EXPECT_TRUE(std::isnan(RandFloatRange(NAN, 1.0f)));
    EXPECT_EQ(RandFloatRange(1.0f, NAN), 1.0f);
    copy.NextU32();
    copy.NextU32();
    copy.NextU32();
    EXPECT_EQ(IsaacGlobal().NextU32(), copy.NextU32());
}

TEST(RandFloatRange, FollowsTheScaledDrawWithinTheRange)
{
    IsaacGlobal().Seed(false);
    CIsaac copy = IsaacGlobal();
    for (int i = 0; i < 2000; ++i) {
        const float lo = i % 2 ? -3.0f : 5.0f;
        const float hi = i % 2 ? 7.5f : 4.0f;
        const float r = RandFloatRange(lo, hi);
        const float expected = float(copy.NextU32()) * 2.3283064e-10f * (hi - lo) + lo;
        if (expected != hi) {
            EXPECT_EQ(r, expected);
        }
        if (lo < hi) {
            EXPECT_GE(r, lo);
            EXPECT_LT(r, hi);
        } else {
            EXPECT_GT(r, hi);
            EXPECT_LE(r, lo);
        }
    }
}

TEST(RandFloatRange, ADrawThatRoundsOntoTheFarEndStepsBack)
{
    struct SCase
    {
        uint32_t u;
        float lo, hi, expected;
    };
    const SCase aCase[] = {
        {0xffffffffu, 0.0f, 1.0f, std::nextafter(1.0f, 0.0f)},
        {0xffffffffu, 3.0f, 2.0f, std::nextafter(2.0f, 3.0f)},
        // A descending range keeps its own start: lo is inside (hi, lo].
        {0u, 3.0f, 2.0f, 3.0f},
        {0x80000000u, 3.0f, 2.0f, 2.5f},
        {0u, -1.0f, 1.0f, -1.0f},
    };
    IsaacGlobal().Seed(false);
    for (const SCase &c : aCase) {
        ForceNextGlobal(c.u);
        EXPECT_EQ(RandFloatRange(c.lo, c.hi), c.expected) << c.u << " in " << c.lo << ", " << c.hi;
    }
}

TEST(RandGaussian, PolarMethodFromTheGivenGenerator)
{
    CIsaac isaac, copy;
    isaac.Seed(false);
    copy.Seed(false);
    double sum = 0.0, sumSq = 0.0;
    constexpr int kDraws = 20000;
    for (int i = 0; i < kDraws; ++i) {
        float u, v, s;
        do {
            u = float(copy.NextU32()) * 2.3283064e-10f;
            v = float(copy.NextU32()) * 2.3283064e-10f;
            u = (u < 1.0f ? u : 0.99999994f) * 2.0f - 1.0f;
            v = (v < 1.0f ? v : 0.99999994f) * 2.0f - 1.0f;
            s = u * u + v * v;
        } while (!(s > 0.0f && s <= 1.0f));
        const float expected = u * std::sqrt(-2.0f * std::log(s) / s);
        const float g = RandGaussian(isaac);
        ASSERT_EQ(g, expected) << "draw " << i;
        sum += g;
        sumSq += double(g) * g;
    }
    const double mean = sum / kDraws;
    EXPECT_NEAR(mean, 0.0, 0.05);
    EXPECT_NEAR(sumSq / kDraws - mean * mean, 1.0, 0.05);
}

TEST(RandJitter, MapsTheDrawOntoAPeakedSpread)
{
    struct SCase
    {
        uint32_t u;
        float sharpness;
        float expected;
    };
    // centre 10, spread 2: the ends of the draw map onto the ends of the
    // spread, its middle onto the centre; without sharpness it is uniform.
    const SCase aCase[] = {
        {0u, 1.0f, 8.0f},
        {0x80000000u, 1.0f, 10.0f},
        {0x40000000u, 0.0f, 9.0f},
        {0x40000000u, -1.0f, 9.0f},
    };
    IsaacGlobal().Seed(false);
    for (const SCase &c : aCase) {
        ForceNextGlobal(c.u);
        EXPECT_NEAR(RandJitter(10.0f, 2.0f, c.sharpness), c.expected, 1e-4f) << c.u << " " << c.sharpness;
    }
    // A quarter of the way along the draw lands nearer the centre than a
    // uniform spread would, the more so the sharper.
    ForceNextGlobal(0x40000000u);
    const float soft = RandJitter(10.0f, 2.0f, 0.2f);
    ForceNextGlobal(0x40000000u);
    const float sharp = RandJitter(10.0f, 2.0f, 1.0f);
    EXPECT_GT(soft, 9.0f);
    EXPECT_GT(sharp, soft);
    EXPECT_LT(sharp, 10.0f);
}

TEST(RandJitter, StaysWithinTheSpread)
{
    IsaacGlobal().Seed(false);
    for (int i = 0; i < 5000; ++i) {
        const float r = RandJitter(-4.0f, 3.0f, 0.5f);
        EXPECT_GE(r, -7.0f - 1e-5f);
        EXPECT_LE(r, -1.0f + 1e-5f);
    }
}

TEST(RadicalInverse, MirrorsTheDigitsOfN)
{
    struct SCase
    {
        int n, base;
        float expected;
    };
    const SCase aCase[] = {
        {1, 2, 0.5f},
        {2, 2, 0.25f},
        {3, 2, 0.75f},
        {6, 2, 0.375f},
        {5, 3, 7.0f / 9},
        {3, 3, 1.0f / 9},
        {0, 2, 0.0f},
        {-5, 3, 0.0f},
        {8, 7, 8.0f / 49},
        {49, 7, 1.0f / 343},
        {1, 13, 1.0f / 13},
        // Bases below 2 have no digits.
        {5, 1, 0.0f},
        {5, 0, 0.0f},
        {5, -2, 0.0f},
    };
    for (const SCase &c : aCase)
        EXPECT_NEAR(RadicalInverse(c.n, c.base), c.expected, 1e-7f) << c.n << " base " << c.base;
    EXPECT_EQ(RadicalInverse7(8), RadicalInverse(8, 7));
}

TEST(HaltonPoint, UsesBasesTwoAndThreeAndTheFraction)
{
    SVec4 p;
    HaltonPoint(p, 3, 4);
    EXPECT_FLOAT_EQ(p.x, 0.75f);
    EXPECT_FLOAT_EQ(p.y, 1.0f / 9);
    EXPECT_FLOAT_EQ(p.z, 0.75f);
    EXPECT_FLOAT_EQ(p.w, 0.75f);
    // No sequence length: no fraction, rather than a division by zero.
    HaltonPoint(p, 3, 0);
    EXPECT_EQ(p.z, 0.0f);
    EXPECT_EQ(p.w, 0.0f);
}

TEST(HaltonPoint3, UsesBasesSevenElevenThirteen)
{
    SVec4 p;
    HaltonPoint3(p, 0);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(p.z, 0.0f);
    EXPECT_EQ(p.w, 0.0f);
    HaltonPoint3(p, 1);
    EXPECT_FLOAT_EQ(p.x, 1.0f / 7);
    EXPECT_FLOAT_EQ(p.y, 1.0f / 11);
    EXPECT_FLOAT_EQ(p.z, 1.0f / 13);
    EXPECT_FLOAT_EQ(p.w, 1.0f / 13);
}
