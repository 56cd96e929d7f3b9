#include "ne/online/slotheaps.h"

#include "ne/core/slotheap.h"
#include "ne/core/staticorder.h"

// Category, initial slots, grow slots (0: fixed), block reserve, name (null: the
// category's), index base, alignment, slot size.
// clang-format off
CSlotHeap g_slotheapActivityMatchMsg QM_INIT_EARLY(MEMK_WqToolkit,   8,    8,   CSlotHeap::s_cBlockUnbounded, "SActivityMatchMsg",    0, 8, 240);
CSlotHeap g_slotheapWqwebRequestPage QM_INIT_EARLY(MEMK_WqToolkit,   640,  0,   0,                            "CWqwebRequest::SPage", 0, 8, 520);
CSlotHeap g_slotheapWqwebRequest     QM_INIT_EARLY(MEMK_WqToolkit,   32,   0,   0,                            "CWqwebRequest",        0, 8, 2128);
CSlotHeap g_slotheapLeaderboardScore QM_INIT_EARLY(MEMK_Leaderboard, 2048, 256, 2,                            "CLeaderboardScore",    0, 8, 120);
CSlotHeap g_slotheapScoreQueryWaiter QM_INIT_EARLY(MEMK_Leaderboard, 64,   64,  1,                            "CScoreQueryWaiter",    0, 8, 120);
// clang-format on
