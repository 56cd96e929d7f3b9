#include "ne/damage/slotheaps.h"

#include "ne/core/slotheap.h"
#include "ne/core/staticorder.h"

// Category, initial slots, grow slots (0: fixed), block reserve, name (null: the
// category's), index base, alignment, slot size.
// clang-format off
CSlotHeap g_slotheapHitch               QM_INIT_EARLY(MEMK_Anim,     32,  32, CSlotHeap::s_cBlockUnbounded, "CHitchManager::SHitch::s_slotheap", 0, 8,  48);
CSlotHeap g_slotheapDamageResult        QM_INIT_EARLY(MEMK_SlotHeap, 64,  64, CSlotHeap::s_cBlockUnbounded, "CDamageResult",                     0, 16, 528);
CSlotHeap g_slotheapDamageRec           QM_INIT_EARLY(MEMK_SlotHeap, 38,  64, CSlotHeap::s_cBlockUnbounded, "CDamageRec",                        0, 16, 288);
CSlotHeap g_slotheapPredicateVariants   QM_INIT_EARLY(MEMK_Ai,       128, 16, 0,                            "PredicateVariants",                 0, 8,  16);
CSlotHeap g_slotheapTarget              QM_INIT_EARLY(MEMK_Object,   64,  64, CSlotHeap::s_cBlockUnbounded, "CTarget",                           0, 16, 352);
CSlotHeap g_slotheapTandemRecord        QM_INIT_EARLY(MEMK_SlotHeap, 64,  64, CSlotHeap::s_cBlockUnbounded, "CTandemRecord",                     0, 8,  96);
CSlotHeap g_slotheapDoorResponseHandler QM_INIT_EARLY(MEMK_Network,  16,  16, 0,                            "CDoor::CDoorResponseHandler",       0, 8,  32);
// clang-format on
