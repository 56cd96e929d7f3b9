#include "ne/render/slotheaps.h"

#include "ne/core/slotheap.h"
#include "ne/core/staticorder.h"

// Category, initial slots, grow slots (0: fixed), block reserve, name (null: the
// category's), index base, alignment, slot size.
// clang-format off
CSlotHeap g_slotheapGlobSetMod QM_INIT_EARLY(MEMK_GlobSet, 800, 16, 16, "CGlobSet::SMod", 0, 8, 40);
// clang-format on
