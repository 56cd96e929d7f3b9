#pragma once

#include <cstdint>

// The engine's name hashes. Tables of names in data, scripts and packs store
// these values, so they must stay bit for bit as they are. Pure functions.

// h = h * 101 + byte from 0 with A to Z lowered, wrapping at 64 bits. Null and
// "nil" in any case give -1 (no name), the empty name 0.
int64_t HashName(const char *pszName);

// The sound engine's id of a name: 32-bit FNV-1 over the lower-cased text.
// A null name hashes as the empty one.
uint32_t SoundIdFromName(const char *pszName);

// h = h * 997 + byte from the seed, modulo 2^32; keys of render records.
uint32_t HashBytes997(uint32_t cb, const void *pv, uint32_t seed);
