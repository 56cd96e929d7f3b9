#include "ne/gadget/slotheaps.h"

#include "ne/core/slotheap.h"
#include "ne/core/staticorder.h"

// Category, initial slots, grow slots (0: fixed), block reserve, name (null: the
// category's), index base, alignment, slot size.
// clang-format off
CSlotHeap g_slotheapPrepareAbility        QM_INIT_EARLY(MEMK_SlotHeap, 64, 64, CSlotHeap::s_cBlockUnbounded, "CPrepareAbility",        0, 8, 136);
CSlotHeap g_slotheapTestSetCurrentAbility QM_INIT_EARLY(MEMK_SlotHeap, 32, 32, CSlotHeap::s_cBlockUnbounded, "CTestSetCurrentAbility", 0, 8, 88);
CSlotHeap g_slotheapOutcome               QM_INIT_EARLY(MEMK_SlotHeap, 64, 64, CSlotHeap::s_cBlockUnbounded, "COutcome",               0, 8, 608);
// clang-format on
