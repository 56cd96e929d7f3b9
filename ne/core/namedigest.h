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
