#include "ne/object/slotheaps.h"

#include "ne/core/slotheap.h"
#include "ne/core/staticorder.h"

// Category, initial slots, grow slots (0: fixed), block reserve, name (null: the
// category's), index base, alignment, slot size.
// clang-format off
CSlotHeap g_slotheapLoPackLink        QM_INIT_EARLY(MEMK_ObjectLifetime, 3923, 64,  CSlotHeap::s_cBlockUnbounded, "CLoPackLink",                  0, 8, 40);
CSlotHeap g_slotheapSolveAfterThunk   QM_INIT_EARLY(MEMK_Object,         128,  128, CSlotHeap::s_cBlockUnbounded, "CXoSolve::CSolveAfterThunk",   0, 8, 88);
CSlotHeap g_slotheapObjectMod         QM_INIT_EARLY(MEMK_Object,         16,   16,  CSlotHeap::s_cBlockUnbounded, "OBJECT_MOD",                   0, 8, 104);
CSlotHeap g_slotheapLimitUnspawnEntry QM_INIT_EARLY(MEMK_Object,         256,  64,  CSlotHeap::s_cBlockUnbounded, "CLimitUnspawnManager::SEntry", 0, 8, 48);
// clang-format on
