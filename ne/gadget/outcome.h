#pragma once

#include <cstdint>

// Outcome kinds (OUTK, 0..12) as names: the kind's own, and the reaction that the other side
// sees (absent for some kinds). -1 for -1, for a kind outside the range and for an absent name.
// Any thread.
uint64_t OutcomeTypeHash(int32_t outk);
uint64_t OutcomeTypeHash2(int32_t outk);
