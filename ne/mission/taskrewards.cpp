#include "ne/mission/taskgraphmgr.h"

// The reward split over the pools and the carry-over ledger. No reward table is loaded yet, so
// there is nothing to split and no ledger to build.

void CTaskGraphMgr::ComputeRewardSplit() {}

void CTaskGraphMgr::BuildLedger() {}
