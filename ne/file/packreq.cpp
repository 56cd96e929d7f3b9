#include "ne/file/packreq.h"

#include "ne/core/staticorder.h"

namespace {

constexpr int kcPackReqInitial = 32;
constexpr int kcPackReqGrow = 32;
constexpr int kcPackReqEntryInitial = 128;
constexpr int kcPackReqEntryGrow = 128;
constexpr uint64_t kcbPackReqAlign = 8;

} // namespace

CSlotHeap g_slotheapPackReq QM_INIT_EARLY(MEMK_PackMisc, kcPackReqInitial, kcPackReqGrow,
                                          CSlotHeap::s_cBlockUnbounded, "CPackReq", 0, kcbPackReqAlign,
                                          kcbPackReq);
CSlotHeap g_slotheapPackReqEntry QM_INIT_EARLY(MEMK_PackMisc, kcPackReqEntryInitial, kcPackReqEntryGrow,
                                               CSlotHeap::s_cBlockUnbounded, "CPackReqEntry", 0,
                                               kcbPackReqAlign, kcbPackReqEntry);
