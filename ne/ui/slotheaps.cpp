#include "ne/ui/slotheaps.h"

#include "ne/core/slotheap.h"
#include "ne/core/staticorder.h"

// Category, initial slots, grow slots (0: fixed), block reserve, name (null: the
// category's), index base, alignment, slot size.
// clang-format off
CSlotHeap g_slotheapUiMessageItem QM_INIT_EARLY(MEMK_SlotHeap, 8,  32, CSlotHeap::s_cBlockUnbounded, "CUiMessageQueue::CItem",           0, 8,  56);
CSlotHeap g_slotheapSubtitle      QM_INIT_EARLY(MEMK_SlotHeap, 8,  0,  0,                            "CSubtitleMgr::m_slotheapSubtitle", 0, 8,  32);
CSlotHeap g_slotheapSubline       QM_INIT_EARLY(MEMK_SlotHeap, 12, 0,  0,                            "CSubtitleMgr::m_slotheapSubline",  0, 16, 144);
// clang-format on
