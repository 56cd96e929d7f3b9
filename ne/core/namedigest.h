#pragma once

#include <cstdint>

// Case-insensitive names of string-keyed tables (JSON members, telemetry
// events, save slots). Only A to Z fold, whatever the locale. Pure functions.

// h = h * 997 + lower(byte) * 103 from h = 0, wrapping at 32 bits; bytes from
// 128 up are taken as they are. Null hashes as the empty text (0).
uint32_t HashNameNoCase(const char *pszName);

// Case-insensitive order of two names (negative, 0, positive); null counts as
// the empty text.
int CompareNamesNoCase(const char *pszA, const char *pszB);

struct SMd5Context;
class CStr;

constexpr int kcbGuid = 16;
constexpr int kcchDigestHex = 32; // without the NUL

// Builds 32-digit hexadecimal names from the MD5 digest of text or bytes.
struct SMd5Name
{
    void Init();
    void Update(uint32_t cb, const void *pv);
    // The text without its NUL; null feeds nothing.
    void UpdateCString(const char *psz);
    void UpdateString(const CStr &str);
    void Finalize();
    // Nothing once finished.
    void FinalizeOnce();
    void GetDigest(uint8_t abDigest[kcbGuid]) const;
    const uint8_t *PDigestWords() const { return m_abDigest; }

    static CStr ToHexString(const uint8_t abDigest[kcbGuid]);
    // MD5 of the bytes as 32 digits; 32 zeros for no bytes.
    static CStr HashOfValue(uint32_t cb, const void *pv);
    // MD5 of the text with A-Z lowered as 32 digits; 32 zeros for empty text.
    static CStr HashOfString(const CStr &str);

    uint8_t m_fFinished = 0;
    uint8_t m_abDigest[kcbGuid] = {};
    alignas(8) uint8_t m_abContext[88] = {}; // an SMd5Context
};

// 32 lower-case digits, high nibble first, and a NUL into pchOut.
char *DigestToHex(const uint8_t abDigest[kcbGuid], char pchOut[kcchDigestHex + 1]);

// 16-byte ids as raw bytes.
bool FEqualGuid(const uint8_t abA[kcbGuid], const uint8_t abB[kcbGuid]);
bool FIsZeroGuid(const uint8_t ab[kcbGuid]);
// XOR of the four little-endian 32-bit words.
uint32_t HashGuid(const uint8_t ab[kcbGuid]);
// Digit pairs (either case) into successive bytes until pb is full: true
// then, whatever follows. A NUL or any other character first zeroes the
// whole buffer and gives false.
bool ParseHexBytes(const char *psz, uint8_t *pb, int cb);
