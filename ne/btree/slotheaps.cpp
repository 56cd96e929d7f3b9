#include "ne/btree/slotheaps.h"

#include "ne/core/slotheap.h"
#include "ne/core/staticorder.h"

// Category, initial slots, grow slots (0: fixed), block reserve, name (null: the
// category's), index base, alignment, slot size.
// clang-format off
CSlotHeap g_slotheapActionHandler  QM_INIT_EARLY(MEMK_Skill,    256, 256, CSlotHeap::s_cBlockUnbounded, "CActionHandler",  0, 16, 2048);
CSlotHeap g_slotheapOverlayRequest QM_INIT_EARLY(MEMK_SlotHeap, 256, 128, 1,                            "COverlayRequest", 0, 8,  80);
CSlotHeap g_slotheapBanjoShifter   QM_INIT_EARLY(MEMK_Ai,       64,  16,  CSlotHeap::s_cBlockUnbounded, "CBanjoShifter",   0, 8,  248);
// clang-format on
