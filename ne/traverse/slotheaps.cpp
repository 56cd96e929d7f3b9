#include "ne/traverse/slotheaps.h"

#include "ne/core/slotheap.h"
#include "ne/core/staticorder.h"

// Category, initial slots, grow slots (0: fixed), block reserve, name (null: the
// category's), index base, alignment, slot size.
// clang-format off
CSlotHeap g_slotheapParkourInputScoreEntry QM_INIT_EARLY(MEMK_Parkour, 64, 64, CSlotHeap::s_cBlockUnbounded, "CParkourInputScoreHistory::SEntry heap", 0, 8, 48);
// clang-format on
