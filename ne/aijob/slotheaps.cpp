#include "ne/aijob/slotheaps.h"

#include "ne/core/slotheap.h"
#include "ne/core/staticorder.h"

// Category, initial slots, grow slots (0: fixed), block reserve, name (null: the
// category's), index base, alignment, slot size.
// clang-format off
CSlotHeap g_slotheapAssaultShapeClient QM_INIT_EARLY(MEMK_Ai,       64,  32,  1,                            "CAssaultShapeClient",            0, 16, 160);
CSlotHeap g_slotheapGarrison           QM_INIT_EARLY(MEMK_Ai,       64,  64,  0,                            "CStandoffHelper::CGarrison",     0, 8,  64);
CSlotHeap g_slotheapStage              QM_INIT_EARLY(MEMK_Ai,       258, 64,  0,                            "CStandoffHelper::CStage",        0, 16, 336);
CSlotHeap g_slotheapStageBuilder       QM_INIT_EARLY(MEMK_Ai,       2,   64,  0,                            "CStandoffHelper::CStageBuilder", 0, 16, 1344);
CSlotHeap g_slotheapDanger             QM_INIT_EARLY(MEMK_SlotHeap, 32,  32,  CSlotHeap::s_cBlockUnbounded, "CDangerManager::SDanger",        0, 16, 160);
CSlotHeap g_slotheapJobPlan            QM_INIT_EARLY(MEMK_Ai,       32,  128, 1,                            "CJobPlan",                       0, 8,  144);
CSlotHeap g_slotheapLocomotionSolver   QM_INIT_EARLY(MEMK_Skill,    64,  16,  CSlotHeap::s_cBlockUnbounded, "CLocomotionSolverBase",          0, 16, 560);
// clang-format on
