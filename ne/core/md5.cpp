#include "ne/core/md5.h"

#include <cstring>

namespace {

constexpr uint32_t kaState0[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};

// Per step: the sine constant, the shift, and which word of the block it reads.
constexpr uint32_t kaT[64] = {
    0xd76aa478u, 0xe8c7b756u, 0x242070dbu, 0xc1bdceeeu, 0xf57c0fafu, 0x4787c62au, 0xa8304613u, 0xfd469501u,
    0x698098d8u, 0x8b44f7afu, 0xffff5bb1u, 0x895cd7beu, 0x6b901122u, 0xfd987193u, 0xa679438eu, 0x49b40821u,
    0xf61e2562u, 0xc040b340u, 0x265e5a51u, 0xe9b6c7aau, 0xd62f105du, 0x02441453u, 0xd8a1e681u, 0xe7d3fbc8u,
    0x21e1cde6u, 0xc33707d6u, 0xf4d50d87u, 0x455a14edu, 0xa9e3e905u, 0xfcefa3f8u, 0x676f02d9u, 0x8d2a4c8au,
    0xfffa3942u, 0x8771f681u, 0x6d9d6122u, 0xfde5380cu, 0xa4beea44u, 0x4bdecfa9u, 0xf6bb4b60u, 0xbebfbc70u,
    0x289b7ec6u, 0xeaa127fau, 0xd4ef3085u, 0x04881d05u, 0xd9d4d039u, 0xe6db99e5u, 0x1fa27cf8u, 0xc4ac5665u,
    0xf4292244u, 0x432aff97u, 0xab9423a7u, 0xfc93a039u, 0x655b59c3u, 0x8f0ccc92u, 0xffeff47du, 0x85845dd1u,
    0x6fa87e4fu, 0xfe2ce6e0u, 0xa3014314u, 0x4e0811a1u, 0xf7537e82u, 0xbd3af235u, 0x2ad7d2bbu, 0xeb86d391u,
};
constexpr int kaShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

inline uint32_t Rotl(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

constexpr int kibCount = 56; // where the 8 count bytes start in the last block

} // namespace

int Md5Init(SMd5Context *pctx)
{
    pctx->count[0] = 0;
    pctx->count[1] = 0;
    std::memcpy(pctx->state, kaState0, sizeof(kaState0));
    return 0;
}

void Md5Transform(SMd5Context *pctx, const uint8_t *pbBlock)
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = uint32_t(pbBlock[4 * i]) | uint32_t(pbBlock[4 * i + 1]) << 8 |
               uint32_t(pbBlock[4 * i + 2]) << 16 | uint32_t(pbBlock[4 * i + 3]) << 24;

    uint32_t a = pctx->state[0], b = pctx->state[1], c = pctx->state[2], d = pctx->state[3];
    // Four steps with the registers renamed instead of moved; i is the first
    // step's number, k(j) the word step j reads.
    auto steps4 = [&](auto f, int i, auto k) {
        const int *pshift = kaShift[i / 16];
        a = b + Rotl(a + f(b, c, d) + kaT[i] + x[k(i)], pshift[0]);
        d = a + Rotl(d + f(a, b, c) + kaT[i + 1] + x[k(i + 1)], pshift[1]);
        c = d + Rotl(c + f(d, a, b) + kaT[i + 2] + x[k(i + 2)], pshift[2]);
        b = c + Rotl(b + f(c, d, a) + kaT[i + 3] + x[k(i + 3)], pshift[3]);
    };
    const auto f0 = [](uint32_t u, uint32_t v, uint32_t w) { return w ^ (u & (v ^ w)); };
    const auto f1 = [](uint32_t u, uint32_t v, uint32_t w) { return v ^ (w & (u ^ v)); };
    const auto f2 = [](uint32_t u, uint32_t v, uint32_t w) { return u ^ v ^ w; };
    const auto f3 = [](uint32_t u, uint32_t v, uint32_t w) { return v ^ (u | ~w); };
#pragma GCC unroll 4
    for (int i = 0; i < 16; i += 4)
        steps4(f0, i, [](int j) { return j; });
#pragma GCC unroll 4
    for (int i = 16; i < 32; i += 4)
        steps4(f1, i, [](int j) { return (5 * j + 1) % 16; });
#pragma GCC unroll 4
    for (int i = 32; i < 48; i += 4)
        steps4(f2, i, [](int j) { return (3 * j + 5) % 16; });
#pragma GCC unroll 4
    for (int i = 48; i < 64; i += 4)
        steps4(f3, i, [](int j) { return (7 * j) % 16; });
    pctx->state[0] += a;
    pctx->state[1] += b;
    pctx->state[2] += c;
    pctx->state[3] += d;
}

void Md5Update(SMd5Context *pctx, const uint8_t *pb, uint32_t cb)
{
    if (cb == 0)
        return;
    uint32_t ib = (pctx->count[0] >> 3) & (kcbMd5Block - 1);
    const uint32_t cbitLow = pctx->count[0] + (cb << 3);
    if (cbitLow < pctx->count[0])
        ++pctx->count[1];
    pctx->count[0] = cbitLow;
    pctx->count[1] += cb >> 29;

    uint32_t i = 0;
    const uint32_t cbFill = kcbMd5Block - ib;
    if (cb >= cbFill) {
        std::memcpy(pctx->buffer + ib, pb, cbFill);
        Md5Transform(pctx, pctx->buffer);
        for (i = cbFill; i + kcbMd5Block - 1 < cb; i += kcbMd5Block)
            Md5Transform(pctx, pb + i);
        ib = 0;
    }
    std::memcpy(pctx->buffer + ib, pb + i, cb - i);
}

void Md5Final(SMd5Context *pctx, uint8_t abDigest[kcbMd5Digest])
{
    uint8_t abCount[8];
    for (int i = 0; i < 8; ++i)
        abCount[i] = uint8_t(pctx->count[i / 4] >> (8 * (i % 4)));

    static constexpr uint8_t s_abPad[kcbMd5Block] = {0x80};
    const uint32_t ib = (pctx->count[0] >> 3) & (kcbMd5Block - 1);
    const uint32_t cbPad = ib < kibCount ? kibCount - ib : kcbMd5Block + kibCount - ib;
    Md5Update(pctx, s_abPad, cbPad);
    Md5Update(pctx, abCount, sizeof(abCount));

    for (int i = 0; i < kcbMd5Digest; ++i)
        abDigest[i] = uint8_t(pctx->state[i / 4] >> (8 * (i % 4)));
}
