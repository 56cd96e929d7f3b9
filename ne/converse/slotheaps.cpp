#include "ne/converse/slotheaps.h"

#include "ne/core/slotheap.h"
#include "ne/core/staticorder.h"

// Category, initial slots, grow slots (0: fixed), block reserve, name (null: the
// category's), index base, alignment, slot size.
// clang-format off
CSlotHeap g_slotheapLipsyncChunk   QM_INIT_EARLY(MEMK_Sound,  64, 0,  0,                            "Lipsync::SChunk", 0, 1, 1000);
CSlotHeap g_slotheapLipsyncLine    QM_INIT_EARLY(MEMK_Sound,  16, 0,  0,                            "Lipsync::SLine",  0, 8, 88);
CSlotHeap g_slotheapChatterRequest QM_INIT_EARLY(MEMK_Splice, 64, 64, CSlotHeap::s_cBlockUnbounded, "CChatterRequest", 0, 8, 80);
// clang-format on
