#pragma once

#include <cstdint>

// SHA-1 (FIPS 180-1) with the context and result codes of the classic sample
// code. The network session digests its message and component names with it;
// peers compare the 20-byte result. A context belongs to one thread.

constexpr int kcbSha1Digest = 20;
constexpr int kcbSha1Block = 64;

// Result codes. A corrupted context keeps returning its code until reset.
constexpr int kSha1Success = 0;
constexpr int kSha1Null = 1;       // a null argument; also the code of an overlong message
constexpr int kSha1StateError = 3; // input after the digest was computed

struct SSha1Context
{
    uint32_t m_aH[5];    // chaining values H0..H4
    uint32_t m_cbitLow;  // message length in bits, low word
    uint32_t m_cbitHigh; // high word
    int16_t m_ibBlock;   // bytes in m_abBlock, 0..64
    uint8_t m_abBlock[kcbSha1Block];
    int m_fComputed;     // 1 once the digest was produced
    int m_codeCorrupted; // 0, or the code every later call returns
};

int Sha1Reset(SSha1Context *pctx);
// A length of 0 succeeds at once, even with null pointers.
int Sha1Input(SSha1Context *pctx, const uint8_t *pb, int cb);
// May be called again: it writes the same digest.
int Sha1Result(SSha1Context *pctx, uint8_t abDigest[kcbSha1Digest]);
// Compresses the full block into H0..H4 and empties it.
void Sha1ProcessBlock(SSha1Context *pctx);
