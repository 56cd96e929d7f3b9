#include "ne/environ/slotheaps.h"

#include "ne/core/slotheap.h"
#include "ne/core/staticorder.h"

// Category, initial slots, grow slots (0: fixed), block reserve, name (null: the
// category's), index base, alignment, slot size.
// clang-format off
CSlotHeap g_slotheapWaterImpact            QM_INIT_EARLY(MEMK_Water,          32,  0,   0,                            "CWaterSurface::SWaterImpact", 0, 16, 160);
CSlotHeap g_slotheapParticleSystemInstance QM_INIT_EARLY(MEMK_ParticleObject, 256, 256, CSlotHeap::s_cBlockUnbounded, "CParticleSystemInstance",     0, 16, 320);
// clang-format on
