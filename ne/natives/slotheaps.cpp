#include "ne/natives/slotheaps.h"

#include "ne/core/slotheap.h"
#include "ne/core/staticorder.h"

// Category, initial slots, grow slots (0: fixed), block reserve, name (null: the
// category's), index base, alignment, slot size.
// clang-format off
CSlotHeap g_slotheapFocusEntry           QM_INIT_EARLY(MEMK_Splice, 32, 64, CSlotHeap::s_cBlockUnbounded, "CFocusEntry",           0, 8, 64);
CSlotHeap g_slotheapSpliceDrawContext    QM_INIT_EARLY(MEMK_Object, 64, 32, CSlotHeap::s_cBlockUnbounded, "CSpliceDrawContext",    0, 8, 40);
CSlotHeap g_slotheapFloatKeys            QM_INIT_EARLY(MEMK_Object, 32, 32, CSlotHeap::s_cBlockUnbounded, "CFloatKeys",            0, 8, 96);
CSlotHeap g_slotheapRandomNumberSequence QM_INIT_EARLY(MEMK_Object, 32, 32, CSlotHeap::s_cBlockUnbounded, "CRandomNumberSequence", 0, 8, 56);
CSlotHeap g_slotheapSpliceSmoothParams   QM_INIT_EARLY(MEMK_Object, 64, 32, CSlotHeap::s_cBlockUnbounded, "CSpliceSmoothParams",   0, 8, 112);
// clang-format on
