#pragma once

#include "ne/core/bitset128.h"

#include <cstdint>

// Constants that every engine source file shares through the common headers.

// The core flags that are on by default: the five low bits.
inline constexpr uint64_t g_grfCoreDefault = 0x1f;

// The default kind set: members 32, 37, 41 and 43.
inline constexpr SBitSet128 g_kindsetDefault = {{0x00000a2100000000ull, 0}};
