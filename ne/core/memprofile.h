#pragma once

#include <cstdint>

// The memory profile: fixed budgets of the large memory consumers, chosen
// once per process from the machine's available physical memory.

// The current profile's heap budget in bytes; chooses the profile first when
// none is chosen yet. Safe during static initialisation: it does not allocate.
uint64_t MemProfileCategoryBudget();
// The same for the main region of the region heap, the texture and mesh budget and
// the sound budget, in bytes.
uint64_t MemProfileMainRegionBytes();
uint64_t MemProfileTexmanBudget();
uint64_t MemProfileSoundBudget();
// The available physical memory, read once; 8 GiB or less counts as 8 GiB.
uint64_t AvailPhysMemory();
