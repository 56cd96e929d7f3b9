#pragma once

#include <cstdint>

constexpr int kcbHmacSha1 = 20;

// HMAC-SHA1 (RFC 2104) of the data under the key. False, logged, when the
// arguments are invalid or the computation fails; the output is then left as
// the caller prepared it. Any thread.
bool HmacSha1(int cbKey, const uint8_t *pbKey, int cbData, const uint8_t *pbData, uint8_t abOut[kcbHmacSha1]);
