#include "ne/core/sha1.h"

#include <cstring>

namespace {

constexpr uint32_t kaH0[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
constexpr uint32_t kaK[4] = {0x5A827999u, 0x6ED9EBA1u, 0x8F1BBCDCu, 0xCA62C1D6u};
constexpr int kibLength = 56; // where the 64-bit bit length starts in the last block

inline uint32_t Rotl(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// The round functions by 20-step stage.
inline uint32_t F0(uint32_t b, uint32_t c, uint32_t d)
{
    return d ^ (b & (c ^ d));
}
inline uint32_t F1(uint32_t b, uint32_t c, uint32_t d)
{
    return b ^ c ^ d;
}
inline uint32_t F2(uint32_t b, uint32_t c, uint32_t d)
{
    return (b & c) | (d & (b | c));
}

// The schedule word of step t, kept in a ring of 16: the first 16 are the
// block's words, each later one is made in place from those before it.
inline uint32_t W(uint32_t *w, int t)
{
    if (t >= 16)
        w[t & 15] = Rotl(w[(t - 3) & 15] ^ w[(t - 8) & 15] ^ w[(t - 14) & 15] ^ w[t & 15], 1);
    return w[t & 15];
}

// Five steps with the registers renamed instead of moved; after them the
// registers are back in their places.
template <uint32_t (*F)(uint32_t, uint32_t, uint32_t)>
inline void Steps5(uint32_t &a, uint32_t &b, uint32_t &c, uint32_t &d, uint32_t &e, uint32_t k, uint32_t *w,
                   int t)
{
    e += Rotl(a, 5) + F(b, c, d) + k + W(w, t);
    b = Rotl(b, 30);
    d += Rotl(e, 5) + F(a, b, c) + k + W(w, t + 1);
    a = Rotl(a, 30);
    c += Rotl(d, 5) + F(e, a, b) + k + W(w, t + 2);
    e = Rotl(e, 30);
    b += Rotl(c, 5) + F(d, e, a) + k + W(w, t + 3);
    d = Rotl(d, 30);
    a += Rotl(b, 5) + F(c, d, e) + k + W(w, t + 4);
    c = Rotl(c, 30);
}

} // namespace

int Sha1Reset(SSha1Context *pctx)
{
    if (!pctx)
        return kSha1Null;
    pctx->m_cbitLow = 0;
    pctx->m_cbitHigh = 0;
    pctx->m_ibBlock = 0;
    std::memcpy(pctx->m_aH, kaH0, sizeof(kaH0));
    pctx->m_fComputed = 0;
    pctx->m_codeCorrupted = 0;
    return kSha1Success;
}

void Sha1ProcessBlock(SSha1Context *pctx)
{
    uint32_t w[16];
    const uint8_t *pb = pctx->m_abBlock;
    for (int t = 0; t < 16; ++t) {
        uint32_t u;
        std::memcpy(&u, pb + 4 * t, sizeof(u));
        w[t] = __builtin_bswap32(u);
    }

    // Unrolled whole, the ring's indexes are constants and its words stay in
    // registers.
    uint32_t a = pctx->m_aH[0], b = pctx->m_aH[1], c = pctx->m_aH[2], d = pctx->m_aH[3], e = pctx->m_aH[4];
#pragma GCC unroll 4
    for (int t = 0; t < 20; t += 5)
        Steps5<F0>(a, b, c, d, e, kaK[0], w, t);
#pragma GCC unroll 4
    for (int t = 20; t < 40; t += 5)
        Steps5<F1>(a, b, c, d, e, kaK[1], w, t);
#pragma GCC unroll 4
    for (int t = 40; t < 60; t += 5)
        Steps5<F2>(a, b, c, d, e, kaK[2], w, t);
#pragma GCC unroll 4
    for (int t = 60; t < 80; t += 5)
        Steps5<F1>(a, b, c, d, e, kaK[3], w, t);

    pctx->m_aH[0] += a;
    pctx->m_aH[1] += b;
    pctx->m_aH[2] += c;
    pctx->m_aH[3] += d;
    pctx->m_aH[4] += e;
    pctx->m_ibBlock = 0;
}

int Sha1Input(SSha1Context *pctx, const uint8_t *pb, int cb)
{
    if (cb == 0)
        return kSha1Success;
    if (!pctx || !pb || cb < 0)
        return kSha1Null;
    if (pctx->m_fComputed) {
        pctx->m_codeCorrupted = kSha1StateError;
        return kSha1StateError;
    }
    if (pctx->m_codeCorrupted)
        return pctx->m_codeCorrupted;

    while (cb > 0) {
        int cbTake = kcbSha1Block - pctx->m_ibBlock;
        if (cbTake > cb)
            cbTake = cb;
        // A message of 2^64 bits or more has no SHA-1: the context is spoilt
        // and the caller is told at once.
        const uint64_t cbitOld = uint64_t(pctx->m_cbitHigh) << 32 | pctx->m_cbitLow;
        const uint64_t cbitNew = cbitOld + uint64_t(cbTake) * 8;
        if (cbitNew < cbitOld) {
            pctx->m_codeCorrupted = kSha1Null;
            return kSha1Null;
        }
        pctx->m_cbitLow = uint32_t(cbitNew);
        pctx->m_cbitHigh = uint32_t(cbitNew >> 32);
        std::memcpy(pctx->m_abBlock + pctx->m_ibBlock, pb, size_t(cbTake));
        pctx->m_ibBlock = int16_t(pctx->m_ibBlock + cbTake);
        pb += cbTake;
        cb -= cbTake;
        if (pctx->m_ibBlock == kcbSha1Block)
            Sha1ProcessBlock(pctx);
    }
    return kSha1Success;
}

namespace {

void PadMessage(SSha1Context *pctx)
{
    uint8_t *pbBlock = pctx->m_abBlock;
    int ib = pctx->m_ibBlock;
    pbBlock[ib++] = 0x80;
    if (ib > kibLength) {
        std::memset(pbBlock + ib, 0, size_t(kcbSha1Block - ib));
        Sha1ProcessBlock(pctx);
        ib = 0;
    }
    std::memset(pbBlock + ib, 0, size_t(kibLength - ib));
    const uint32_t aw[2] = {pctx->m_cbitHigh, pctx->m_cbitLow};
    for (int i = 0; i < 8; ++i)
        pbBlock[kibLength + i] = uint8_t(aw[i / 4] >> (24 - 8 * (i % 4)));
    Sha1ProcessBlock(pctx);
}

} // namespace

int Sha1Result(SSha1Context *pctx, uint8_t abDigest[kcbSha1Digest])
{
    if (!pctx || !abDigest)
        return kSha1Null;
    if (pctx->m_codeCorrupted)
        return pctx->m_codeCorrupted;
    if (!pctx->m_fComputed) {
        PadMessage(pctx);
        // The block held message bytes: leave nothing of them behind.
        std::memset(pctx->m_abBlock, 0, sizeof(pctx->m_abBlock));
        pctx->m_cbitLow = 0;
        pctx->m_cbitHigh = 0;
        pctx->m_fComputed = 1;
    }
    for (int i = 0; i < kcbSha1Digest; ++i)
        abDigest[i] = uint8_t(pctx->m_aH[i / 4] >> (24 - 8 * (i % 4)));
    return kSha1Success;
}
