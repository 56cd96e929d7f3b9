#include "ne/mission/taskgraphmgr.h"

// The node status, phase and task-flag handlers of the commit. Their signals, tracking,
// experience and save requests come with the task objects and the profile's mission records;
// the commit already calls them in their places.

void CTaskGraphMgr::OnNodePhaseChanged(const STaskNode *, int, int, int32_t) {}

void CTaskGraphMgr::OnTaskFlagsChanged(const STaskInst *, uint8_t, uint8_t, int32_t, uint64_t) {}

void CTaskGraphMgr::OnNodeStatusChanged(const STaskNode *, int, int, int32_t) {}
