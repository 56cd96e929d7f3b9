#include "ne/script/slotheaps.h"

#include "ne/core/heap.h"
#include "ne/core/slotheap.h"
#include "ne/core/staticorder.h"

#include <iterator>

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

namespace {

CSlotHeap *const s_apheapBinned[] = {&g_slotheapBinnedTiny, &g_slotheapBinnedSmall, &g_slotheapBinnedMedium,
                                     &g_slotheapBinnedLarge};
static_assert(std::size(s_apheapBinned) == std::size(CBinnedSlotHeaps::s_acbLimit));

// The bin serving cb bytes; -1 above the largest limit.
int IBinOfSize(uint64_t cb)
{
    for (int i = 0; i < int(std::size(CBinnedSlotHeaps::s_acbLimit)); ++i) {
        if (cb <= uint64_t(CBinnedSlotHeaps::s_acbLimit[i]))
            return i;
    }
    return -1;
}

} // namespace

void *CBinnedSlotHeaps::PvAlloc(uint64_t cb, void *pvOld, uint64_t *pcbClass)
{
    const int iBin = IBinOfSize(cb);
    if (pcbClass)
        *pcbClass = iBin < 0 ? cb : uint64_t(s_acbLimit[iBin]);
    if (iBin >= 0)
        return s_apheapBinned[iBin]->PvAlloc();
    if (pvOld)
        return PHeapCrt()->PvRealloc(pvOld, cb, s_cbAlignLarge);
    return PHeapCrt()->PvAlloc(cb, s_cbAlignLarge);
}

void CBinnedSlotHeaps::Free(uint64_t cb, void *pv)
{
    if (!pv)
        return;
    const int iBin = IBinOfSize(cb);
    if (iBin >= 0)
        s_apheapBinned[iBin]->Free(pv);
    else
        PHeapCrt()->Free(pv);
}
