#pragma once

#include <cstdint>

// The memory profile: fixed budgets of the large memory consumers, chosen
// once per process from the machine's available physical memory.

// The current profile's heap budget in bytes; chooses the profile first when
// none is chosen yet. Safe during static initialisation: it does not allocate.
uint64_t MemProfileCategoryBudget();
