#include "ne/character/slotheaps.h"

#include "ne/core/slotheap.h"
#include "ne/core/staticorder.h"

// Category, initial slots, grow slots (0: fixed), block reserve, name (null: the
// category's), index base, alignment, slot size.
// clang-format off
CSlotHeap g_slotheapEmotion             QM_INIT_EARLY(MEMK_Object,    256, 256, CSlotHeap::s_cBlockUnbounded, "CEmotionPool::SEmotion",     0, 8,  32);
CSlotHeap g_slotheapCombatMod           QM_INIT_EARLY(MEMK_Character, 32,  32,  CSlotHeap::s_cBlockUnbounded, "CCombatMod",                 0, 16, 144);
CSlotHeap g_slotheapFreezeThunk         QM_INIT_EARLY(MEMK_Object,    64,  64,  CSlotHeap::s_cBlockUnbounded, "CFreezeThunk slotheap",      0, 8,  48);
CSlotHeap g_slotheapIgnoreAvoidance     QM_INIT_EARLY(MEMK_Object,    8,   8,   CSlotHeap::s_cBlockUnbounded, "CIgnoreAvoidance slotheap",  0, 8,  48);
CSlotHeap g_slotheapStashThunk          QM_INIT_EARLY(MEMK_Object,    64,  16,  CSlotHeap::s_cBlockUnbounded, "STASH_THUNK",                0, 8,  72);
CSlotHeap g_slotheapStepMod             QM_INIT_EARLY(MEMK_Character, 256, 256, CSlotHeap::s_cBlockUnbounded, "CStepMod",                   0, 8,  104);
CSlotHeap g_slotheapTrainingTagThunk    QM_INIT_EARLY(MEMK_Object,    64,  64,  CSlotHeap::s_cBlockUnbounded, "CTrainingTagThunk slotheap", 0, 8,  120);
CSlotHeap g_slotheapTraitContext        QM_INIT_EARLY(MEMK_Object,    64,  64,  CSlotHeap::s_cBlockUnbounded, "CTraitContext slotheap",     0, 8,  88);
CSlotHeap g_slotheapSectionBindOverride QM_INIT_EARLY(MEMK_Pathing,   128, 32,  0,                            "CSectionBindOverride",       0, 16, 80);
CSlotHeap g_slotheapShamanThunk         QM_INIT_EARLY(MEMK_Ai,        16,  16,  0,                            "CShamanThunk",               0, 8,  160);
// clang-format on
