#include "ne/world/slotheaps.h"

#include "ne/core/slotheap.h"
#include "ne/core/staticorder.h"

// Category, initial slots, grow slots (0: fixed), block reserve, name (null: the
// category's), index base, alignment, slot size.
// clang-format off
CSlotHeap g_slotheapSpawnSet QM_INIT_EARLY(MEMK_Spawning, 64, 64, CSlotHeap::s_cBlockUnbounded, "CSpawnSet", 0, 8, 240);
// clang-format on
