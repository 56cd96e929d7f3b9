#include "ne/phys/slotheaps.h"

#include "ne/core/slotheap.h"
#include "ne/core/staticorder.h"

// Category, initial slots, grow slots (0: fixed), block reserve, name (null: the
// category's), index base, alignment, slot size.
// clang-format off
CSlotHeap g_slotheapCallbackBreakSequenceToState QM_INIT_EARLY(MEMK_SlotHeap,  32,  32,  CSlotHeap::s_cBlockUnbounded, "CSo::CCallbackBreakSequenceToState", 0, 8,  88);
CSlotHeap g_slotheapCallbackDemolish             QM_INIT_EARLY(MEMK_SlotHeap,  32,  32,  CSlotHeap::s_cBlockUnbounded, "CSo::CCallbackDemolish",             0, 8,  88);
CSlotHeap g_slotheapBreakSnapshotFlush           QM_INIT_EARLY(MEMK_Breakable, 64,  64,  CSlotHeap::s_cBlockUnbounded, "CBreakSnapshotComp::CCallbackFlush", 0, 8,  88);
CSlotHeap g_slotheapPhysSetMod                   QM_INIT_EARLY(MEMK_PhysSet,   16,  16,  16,                           "CPhysSet::SMod",                     0, 8,  32);
CSlotHeap g_slotheapPhysTree                     QM_INIT_EARLY(MEMK_PhysTree,  128, 128, CSlotHeap::s_cBlockUnbounded, "SPhysTree",                          0, 16, 384);
CSlotHeap g_slotheapShockwaveEffect              QM_INIT_EARLY(MEMK_SlotHeap,  256, 256, CSlotHeap::s_cBlockUnbounded, "CShockwaveManager::SEffect",         0, 16, 160);
CSlotHeap g_slotheapShockwave                    QM_INIT_EARLY(MEMK_SlotHeap,  64,  64,  CSlotHeap::s_cBlockUnbounded, "CShockwaveManager::SShockwave",      0, 16, 240);
// clang-format on
