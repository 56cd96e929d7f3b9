#include "ne/input/slotheaps.h"

#include "ne/core/slotheap.h"
#include "ne/core/staticorder.h"

// Category, initial slots, grow slots (0: fixed), block reserve, name (null: the
// category's), index base, alignment, slot size.
// clang-format off
CSlotHeap g_slotheapJoy       QM_INIT_EARLY(MEMK_SlotHeap, 64, 64, CSlotHeap::s_cBlockUnbounded, "CJoy",          0, 8, 360);
CSlotHeap g_slotheapJoyRumble QM_INIT_EARLY(MEMK_SlotHeap, 64, 64, CSlotHeap::s_cBlockUnbounded, "CJoy::CRumble", 0, 8, 128);
// clang-format on
