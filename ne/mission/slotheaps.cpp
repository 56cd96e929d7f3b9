#include "ne/mission/slotheaps.h"

#include "ne/core/slotheap.h"
#include "ne/core/staticorder.h"

// Category, initial slots, grow slots (0: fixed), block reserve, name (null: the
// category's), index base, alignment, slot size.
// clang-format off
CSlotHeap g_slotheapMissionThunk         QM_INIT_EARLY(MEMK_SlotHeap,  32, 32, CSlotHeap::s_cBlockUnbounded, "MissionThunk",          0, 8, 56);
CSlotHeap g_slotheapTaskThunk            QM_INIT_EARLY(MEMK_SlotHeap,  64, 64, CSlotHeap::s_cBlockUnbounded, "TaskThunk",             0, 8, 48);
CSlotHeap g_slotheapCompleteTaskCallback QM_INIT_EARLY(MEMK_TaskGraph, 4,  16, CSlotHeap::s_cBlockUnbounded, "CCompleteTaskCallback", 0, 8, 80);
// clang-format on
