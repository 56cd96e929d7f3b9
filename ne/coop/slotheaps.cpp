#include "ne/coop/slotheaps.h"

#include "ne/core/slotheap.h"
#include "ne/core/staticorder.h"

// Category, initial slots, grow slots (0: fixed), block reserve, name (null: the
// category's), index base, alignment, slot size.
// clang-format off
CSlotHeap g_slotheapVoiceChatSubscription     QM_INIT_EARLY(MEMK_SlotHeap,  4,   16,  CSlotHeap::s_cBlockUnbounded,  "CVoiceChat::SSubscription",   0,  8,  56);
CSlotHeap g_slotheapMessageSendRecord         QM_INIT_EARLY(MEMK_SlotHeap,  64,  64,  CSlotHeap::s_cBlockUnbounded,  "SMessageSendRecord",          0,  8,  32);
CSlotHeap g_slotheapSnapshotEventSubscription QM_INIT_EARLY(MEMK_SlotHeap,  64,  64,  CSlotHeap::s_cBlockUnbounded,  "SSnapshotEventSubscription",  0,  8,  40);
CSlotHeap g_slotheapDirtyBlock                QM_INIT_EARLY(MEMK_SlotHeap,  64,  64,  CSlotHeap::s_cBlockUnbounded,  "SDirtyBlock",                 0,  8,  64);
CSlotHeap g_slotheapMsg                       QM_INIT_EARLY(MEMK_Network,   0,   16,  CSlotHeap::s_cBlockUnbounded,  "g_slotheapMsg",               0,  4,  516);
CSlotHeap g_slotheapSnaprep                   QM_INIT_EARLY(MEMK_Network,   0,   64,  CSlotHeap::s_cBlockUnbounded,  "g_slotheapSnaprep",           0,  8,  120);
CSlotHeap g_slotheapSnapsent                  QM_INIT_EARLY(MEMK_Network,   0,   64,  CSlotHeap::s_cBlockUnbounded,  "g_slotheapSnapsent",          0,  8,  88);
// clang-format on
