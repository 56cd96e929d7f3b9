#pragma once

#include <cstdint>

// MD5 (RFC 1321). The object model's name builder turns values and strings
// into hexadecimal names with it; telemetry digests request bodies. A context
// belongs to one thread.

constexpr int kcbMd5Digest = 16;
constexpr int kcbMd5Block = 64;

struct SMd5Context
{
    uint32_t count[2];           // bits hashed so far, low word first
    uint32_t state[4];           // A, B, C, D
    uint8_t buffer[kcbMd5Block]; // pending input
};

// Always 0.
int Md5Init(SMd5Context *pctx);
void Md5Update(SMd5Context *pctx, const uint8_t *pb, uint32_t cb);
// One block step; the block may sit at any address.
void Md5Transform(SMd5Context *pctx, const uint8_t *pbBlock);
// Pads, appends the length and writes the digest; the context is left as it
// is, so more input would continue the padded message.
void Md5Final(SMd5Context *pctx, uint8_t abDigest[kcbMd5Digest]);
