#include "ne/aicombat/slotheaps.h"

#include "ne/core/slotheap.h"
#include "ne/core/staticorder.h"

const int32_t g_cbCombatWave = 1952;

// Category, initial slots, grow slots (0: fixed), block reserve, name (null: the
// category's), index base, alignment, slot size.
// clang-format off
CSlotHeap g_slotheapLineOfSightRequest       QM_INIT_EARLY(MEMK_Object,      64,  32, CSlotHeap::s_cBlockUnbounded, "CAttacker::CLineOfSightRequest", 0, 16, 64);
CSlotHeap g_slotheapSharedMark               QM_INIT_EARLY(MEMK_Object,      64,  32, CSlotHeap::s_cBlockUnbounded, "CAttacker::SSharedMark",         0, 16, 208);
CSlotHeap g_slotheapCombatThreat             QM_INIT_EARLY(MEMK_SlotHeap,    128, 16, 1,                            "CCombatThreat",                  0, 8,  64);
CSlotHeap g_slotheapObservable               QM_INIT_EARLY(MEMK_Observation, 128, 64, CSlotHeap::s_cBlockUnbounded, "Observable",                     0, 16, 112);
CSlotHeap g_slotheapCombatPersonaAccessThunk QM_INIT_EARLY(MEMK_SlotHeap,    64,  64, CSlotHeap::s_cBlockUnbounded, "CCombatPersonaAccessThunk",      0, 16, 144);
CSlotHeap g_slotheapCombatPersonaEquipThunk  QM_INIT_EARLY(MEMK_SlotHeap,    64,  64, CSlotHeap::s_cBlockUnbounded, "CCombatPersonaEquipThunk",       0, 8,  88);
CSlotHeap g_slotheapAttentionPointThunk      QM_INIT_EARLY(MEMK_Splice,      64,  64, CSlotHeap::s_cBlockUnbounded, "CAttentionPointThunk",           0, 8,  200);
CSlotHeap g_slotheapAttentionFocus           QM_INIT_EARLY(MEMK_Skill,       64,  64, CSlotHeap::s_cBlockUnbounded, "CAttentionManager::SFocus",      0, 16, 64);
CSlotHeap g_slotheapCombatWave               QM_INIT_EARLY(MEMK_SlotHeap,    64,  64, CSlotHeap::s_cBlockUnbounded, "CCombatWave",                    0, 16, CbCombatWaveSlot(g_cbCombatWave));
// clang-format on
