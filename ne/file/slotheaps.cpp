#include "ne/file/slotheaps.h"

#include "ne/core/slotheap.h"
#include "ne/core/staticorder.h"

// Category, initial slots, grow slots (0: fixed), block reserve, name (null: the
// category's), index base, alignment, slot size.
// clang-format off
CSlotHeap g_slotheapVmRegionAvail       QM_INIT_EARLY(MEMK_VmemTracking, 512,  256, CSlotHeap::s_cBlockUnbounded, "CVmRegionAvail",       0, 8, 80);
CSlotHeap g_slotheapVmRegionMeta        QM_INIT_EARLY(MEMK_VmemTracking, 512,  512, CSlotHeap::s_cBlockUnbounded, "CVmRegionMeta",        0, 8, 352);
CSlotHeap g_slotheapVmRegionSingle      QM_INIT_EARLY(MEMK_VmemTracking, 1024, 512, CSlotHeap::s_cBlockUnbounded, "CVmRegionSingle",      0, 8, 64);
CSlotHeap g_slotheapRamFile             QM_INIT_EARLY(MEMK_SlotHeap,     32,   16,  CSlotHeap::s_cBlockUnbounded, "CRamFile",             0, 8, 72);
CSlotHeap g_slotheapRamRead             QM_INIT_EARLY(MEMK_SlotHeap,     64,   32,  CSlotHeap::s_cBlockUnbounded, "CRamRead",             0, 8, 144);
CSlotHeap g_slotheapFrac                QM_INIT_EARLY(MEMK_SlotHeap,     16,   8,   CSlotHeap::s_cBlockUnbounded, "CFrac",                0, 8, kcbSlotFrac);
CSlotHeap g_slotheapTexmanRead          QM_INIT_EARLY(MEMK_TextureStreaming, 64, 64, CSlotHeap::s_cBlockUnbounded, "TexmanRead",       0, 8, kcbSlotTexmanRead);
CSlotHeap g_slotheapFaFileInArchive     QM_INIT_EARLY(MEMK_Fa,           1024, 128, CSlotHeap::s_cBlockUnbounded, "CFaFileInArchive",     0, 8, 64);
CSlotHeap g_slotheapClassCtx            QM_INIT_EARLY(MEMK_FileIO,       0,    64,  CSlotHeap::s_cBlockUnbounded, "CClassCtx",            0, 8, 72);
CSlotHeap g_slotheapPackHeader          QM_INIT_EARLY(MEMK_PackHeader,   1536, 64,  0,                            "CPackHeader",          0, 8, 248);
CSlotHeap g_slotheapPackCsFree          QM_INIT_EARLY(MEMK_StreamMisc,   283,  16,  CSlotHeap::s_cBlockUnbounded, "CPackCsFree",          0, 8, 32);
CSlotHeap g_slotheapPackLoadPageContext QM_INIT_EARLY(MEMK_SlotHeap,     256,  64,  CSlotHeap::s_cBlockUnbounded, "CPackLoadPageContext", 0, 8, 48);
// clang-format on
