#include "ne/anim/slotheaps.h"

#include "ne/core/slotheap.h"
#include "ne/core/staticorder.h"

// Category, initial slots, grow slots (0: fixed), block reserve, name (null: the
// category's), index base, alignment, slot size.
// clang-format off
CSlotHeap g_slotheapClipStack        QM_INIT_EARLY(MEMK_Anim,     1024, 256, CSlotHeap::s_cBlockUnbounded, "CAnimSet::CClipStack",      0, 16, 160);
CSlotHeap g_slotheapSoundPlayed      QM_INIT_EARLY(MEMK_SlotHeap, 128,  128, CSlotHeap::s_cBlockUnbounded, "CAnimation::SSoundPlayed",  0, 8,  32);
CSlotHeap g_slotheapAnimSubscription QM_INIT_EARLY(MEMK_SlotHeap, 64,   64,  CSlotHeap::s_cBlockUnbounded, "CAnimation::SSubscription", 0, 8,  64);
// clang-format on
