#pragma once

#include "ne/core/slotheap.h"

// The pools of the pack requests and of the pager's held-pack nodes, built before main so
// that the first request of start-up can be taken. Main thread.
constexpr int kcbPackReq = 96;      // a CPackReq record
constexpr int kcbPackReqEntry = 48; // a CPackReqEntry held node

extern CSlotHeap g_slotheapPackReq;      // "CPackReq"
extern CSlotHeap g_slotheapPackReqEntry; // "CPackReqEntry"
