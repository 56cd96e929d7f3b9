#pragma once

#include <cstdint>

// Base64 text (RFC 4648), standard and URL-safe alphabets. Pure functions.

// Characters written (no terminator), or -1 when they do not fit or the
// arguments are invalid.
int Base64Encode(int cbSrc, const uint8_t *pbSrc, int cchMax, char *pchOut, bool fPad);

// Bytes written, or -1 on an invalid character, a lone symbol in the last
// group or too little room. White space is skipped; "=" ends the data. With
// fLenient, "-" and "_" are also read as 62 and 63.
int Base64Decode(int cchSrc, const char *pchSrc, int cbMax, uint8_t *pbOut, bool fLenient);

// The URL-safe alphabet; with fLenient, "+" and "/" are also accepted.
int Base64UrlDecode(int cchSrc, const char *pchSrc, int cbMax, uint8_t *pbOut, bool fLenient);
