#include "ne/cine/slotheaps.h"

#include "ne/core/slotheap.h"
#include "ne/core/staticorder.h"

// Category, initial slots, grow slots (0: fixed), block reserve, name (null: the
// category's), index base, alignment, slot size.
// clang-format off
CSlotHeap g_slotheapGameMod QM_INIT_EARLY(MEMK_Splice, 64, 64, CSlotHeap::s_cBlockUnbounded, "CGameMod", 0, 8, 56);
// clang-format on
