#include "ne/nav/slotheaps.h"

#include "ne/core/slotheap.h"
#include "ne/core/staticorder.h"

// Category, initial slots, grow slots (0: fixed), block reserve, name (null: the
// category's), index base, alignment, slot size.
// clang-format off
CSlotHeap g_slotheapAvoid            QM_INIT_EARLY(MEMK_SlotHeap, 128,  128,  CSlotHeap::s_cBlockUnbounded, "CAvoidManager::SAvoid",               0, 16, 128);
CSlotHeap g_slotheapSpatialHash      QM_INIT_EARLY(MEMK_Pathing,  128,  16,   CSlotHeap::s_cBlockUnbounded, "SpatialHash",                         0, 8,  32);
CSlotHeap g_slotheapScoringEngine    QM_INIT_EARLY(MEMK_SlotHeap, 128,  1024, CSlotHeap::s_cBlockUnbounded, "CScoringEngine",                      0, 16, 560);
CSlotHeap g_slotheapDistanceField    QM_INIT_EARLY(MEMK_SlotHeap, 32,   32,   CSlotHeap::s_cBlockUnbounded, "CTacticalMapManager::CDistanceField", 0, 16, 1072);
CSlotHeap g_slotheapTacticalMap      QM_INIT_EARLY(MEMK_SlotHeap, 32,   32,   CSlotHeap::s_cBlockUnbounded, "CTacticalMapManager::CMap",           0, 8,  632);
CSlotHeap g_slotheapSpotChunks       QM_INIT_EARLY(MEMK_Pathing,  1000, 32,   CSlotHeap::s_cBlockUnbounded, "SpotChunks",                          0, 8,  1808);
CSlotHeap g_slotheapMicroPathLink    QM_INIT_EARLY(MEMK_SlotHeap, 128,  128,  CSlotHeap::s_cBlockUnbounded, "CMicroPath::SLink",                   0, 8,  56);
CSlotHeap g_slotheapMicroPath        QM_INIT_EARLY(MEMK_SlotHeap, 64,   64,   CSlotHeap::s_cBlockUnbounded, "CMicroPath::SPath",                   0, 16, 96);
CSlotHeap g_slotheapObstaclePath     QM_INIT_EARLY(MEMK_Pathing,  2200, 64,   CSlotHeap::s_cBlockUnbounded, "CObstaclePath::SPath",                0, 16, 160);
CSlotHeap g_slotheapObstaclePathLink QM_INIT_EARLY(MEMK_Pathing,  1500, 64,   CSlotHeap::s_cBlockUnbounded, "CObstaclePath::SLink",                0, 8,  64);
// clang-format on
