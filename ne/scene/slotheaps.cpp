#include "ne/scene/slotheaps.h"

#include "ne/core/slotheap.h"
#include "ne/core/staticorder.h"

// Category, initial slots, grow slots (0: fixed), block reserve, name (null: the
// category's), index base, alignment, slot size.
// clang-format off
CSlotHeap g_slotheapBoundingBoxTreeNode QM_INIT_EARLY(MEMK_Phys, 32, 64, CSlotHeap::s_cBlockUnbounded, "CBoundingBoxTree::SNode", 0, 16, 400);
// clang-format on
