#include "ne/sound/slotheaps.h"

#include "ne/core/slotheap.h"
#include "ne/core/staticorder.h"

// Category, initial slots, grow slots (0: fixed), block reserve, name (null: the
// category's), index base, alignment, slot size.
// clang-format off
CSlotHeap g_slotheapSound               QM_INIT_EARLY(MEMK_Sound,    256,  256, CSlotHeap::s_cBlockUnbounded, "CSound",                  0, 8,  56);
CSlotHeap g_slotheapSoundEmitter        QM_INIT_EARLY(MEMK_Sound,    256,  256, CSlotHeap::s_cBlockUnbounded, "CSoundEmitter",           0, 8,  160);
CSlotHeap g_slotheapSoundEmitterPos     QM_INIT_EARLY(MEMK_Sound,    256,  256, CSlotHeap::s_cBlockUnbounded, "CSoundEmitterPos",        0, 16, 208);
CSlotHeap g_slotheapSoundInstance       QM_INIT_EARLY(MEMK_Sound,    256,  256, CSlotHeap::s_cBlockUnbounded, "CSoundInstance",          0, 8,  200);
CSlotHeap g_slotheapSoundEmitterQuery   QM_INIT_EARLY(MEMK_Sound,    1024, 256, CSlotHeap::s_cBlockUnbounded, "SoundEmitterQuery",       0, 16, 320);
CSlotHeap g_slotheapContactEffects      QM_INIT_EARLY(MEMK_Object,   64,   32,  CSlotHeap::s_cBlockUnbounded, "SContactEffects",         0, 8,  40);
CSlotHeap g_slotheapMeleeImpactSound    QM_INIT_EARLY(MEMK_SlotHeap, 24,   48,  CSlotHeap::s_cBlockUnbounded, "CMeleeImpactSound",       0, 16, 120);
CSlotHeap g_slotheapMeleeImpactSounds   QM_INIT_EARLY(MEMK_SlotHeap, 24,   48,  CSlotHeap::s_cBlockUnbounded, "CMeleeImpactSounds",      0, 16, 64);
CSlotHeap g_slotheapCombatSoundTreeNode QM_INIT_EARLY(MEMK_Phys,     32,   64,  CSlotHeap::s_cBlockUnbounded, "CBoundingBoxTree::SNode", 0, 16, 400);
// clang-format on
