#include "ne/profile/slotheaps.h"

#include "ne/core/slotheap.h"
#include "ne/core/staticorder.h"

// Category, initial slots, grow slots (0: fixed), block reserve, name (null: the
// category's), index base, alignment, slot size.
// clang-format off
CSlotHeap g_slotheapGearObjectConfig QM_INIT_EARLY(MEMK_Object, 64, 16, 0, "CGearManager::SObjectConfig", 0, 8, 680);
// clang-format on
