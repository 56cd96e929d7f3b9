#pragma once

#include "ne/core/str.h"

#include <cstdint>

// A content-set id as the co-op checks compare it: kind 0 holds a 16-byte digest in its first
// 16 bytes, kind 1 a 32-byte digest.
struct SContentId
{
    int32_t kind = 0;
    uint8_t ab[32] = {};

    // All 32 bytes equal.
    static bool FEqual(const uint8_t *pbA, const uint8_t *pbB);
    bool FIsZero() const;
    // 64 hexadecimal digits of either case; short or bad text zeroes all 32 bytes.
    void FromHex(const char *psz);
    // 64 lower-case digits, high nibble first, and a terminator.
    void ToHex(char *pchOut /* 65 bytes */) const;
    // The 32-digit digest text for kind 0, the 64 digits for kind 1, empty otherwise.
    CStr ToString() const;
};
