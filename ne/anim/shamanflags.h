#pragma once

#include "ne/core/bitset128.h"

#include <cstdint>

// The archetype flag masks of the character kinds ("ARCHK" values): bit n set when the
// archetype belongs to archetype set n. Filled from the character data; main thread.
constexpr int32_t kcArchetype = 82;
extern uint32_t g_agrfShamanFlags[kcArchetype];

// The flag mask of an archetype; 0 for -1 and for a value outside the table.
uint32_t GetShamanFlags(int32_t archetype);
// The archetypes whose flag mask has the bit (none for a bit outside 0..31).
SBitSet128 GetShamansWithFlag(int32_t bit);
