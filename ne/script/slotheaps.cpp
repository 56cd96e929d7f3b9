#include "ne/script/slotheaps.h"

#include "ne/core/slotheap.h"
#include "ne/core/staticorder.h"

// Category, initial slots, grow slots (0: fixed), block reserve, name (null: the
// category's), index base, alignment, slot size.
// clang-format off
CSlotHeap g_slotheapCountedVector    QM_INIT_EARLY(MEMK_CountedVector, 30,   8,    CSlotHeap::s_cBlockUnbounded, nullptr,                    0, 16, 32);
CSlotHeap g_slotheapSpliceEnv        QM_INIT_EARLY(MEMK_CSpliceEnv,    8192, 1024, CSlotHeap::s_cBlockUnbounded, nullptr,                    1, 8,  152);
CSlotHeap g_slotheapCountedMatrix    QM_INIT_EARLY(MEMK_CountedMatrix, 16,   8,    CSlotHeap::s_cBlockUnbounded, nullptr,                    0, 16, 80);
CSlotHeap g_slotheapSignalArgsThunk  QM_INIT_EARLY(MEMK_SlotHeap,      32,   32,   CSlotHeap::s_cBlockUnbounded, "CSignalArgsThunk",         0, 16, 64);
CSlotHeap g_slotheapSpliceThread     QM_INIT_EARLY(MEMK_Splice,        415,  256,  CSlotHeap::s_cBlockUnbounded, nullptr,                    0, 8,  288);
CSlotHeap g_slotheapSpliceIndexed    QM_INIT_EARLY(MEMK_Splice,        160,  16,   CSlotHeap::s_cBlockUnbounded, nullptr,                    1, 8,  80);
CSlotHeap g_slotheapSpliceCallRecord QM_INIT_EARLY(MEMK_Splice,        64,   32,   CSlotHeap::s_cBlockUnbounded, "SSpliceCallRecord",        0, 8,  64);
CSlotHeap g_slotheapSpliceObjectCtx  QM_INIT_EARLY(MEMK_Splice,        64,   32,   CSlotHeap::s_cBlockUnbounded, "CSpliceObjectCtx",         0, 8,  48);
CSlotHeap g_slotheapSpliceList       QM_INIT_EARLY(MEMK_Splice,        512,  256,  CSlotHeap::s_cBlockUnbounded, "CSpliceList",              0, 8,  24);
CSlotHeap g_slotheapSpliceStruct     QM_INIT_EARLY(MEMK_Splice,        512,  256,  CSlotHeap::s_cBlockUnbounded, "CSpliceStruct",            0, 8,  48);
CSlotHeap g_slotheapBinnedTiny       QM_INIT_EARLY(MEMK_Splice,        32,   32,   CSlotHeap::s_cBlockUnbounded, "CBinnedSlotHeaps::Tiny",   0, 8,  8);
CSlotHeap g_slotheapBinnedSmall      QM_INIT_EARLY(MEMK_Splice,        32,   32,   CSlotHeap::s_cBlockUnbounded, "CBinnedSlotHeaps::Small",  0, 16, 32);
CSlotHeap g_slotheapBinnedMedium     QM_INIT_EARLY(MEMK_Splice,        32,   32,   CSlotHeap::s_cBlockUnbounded, "CBinnedSlotHeaps::Medium", 0, 16, 64);
CSlotHeap g_slotheapBinnedLarge      QM_INIT_EARLY(MEMK_Splice,        32,   32,   CSlotHeap::s_cBlockUnbounded, "CBinnedSlotHeaps::Large",  0, 16, 128);
CSlotHeap g_slotheapExpressionNode   QM_INIT_EARLY(MEMK_Parse,         128,  128,  3,                            "CExpressionTree::SNode",   0, 8,  48);
// clang-format on
