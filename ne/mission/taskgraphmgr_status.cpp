#include "ne/mission/guidance.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/mission/tasknodetimer.h"

// The node status, phase and task-flag handlers of the commit. Their signals, tracking,
// experience and save requests come with the task objects and the profile's mission records;
// the commit already calls them in their places.

void CTaskGraphMgr::OnNodePhaseChanged(const STaskNode *, int, int, int32_t) {}

void CTaskGraphMgr::OnTaskFlagsChanged(const STaskInst *, uint8_t, uint8_t, int32_t, uint64_t) {}

void CTaskGraphMgr::OnNodeStatusChanged(const STaskNode *, int, int, int32_t) {}

bool CTaskGraphMgr::FGuidesOnDiscovery(const STaskNode *pnode, uint32_t grfNew) const
{
    return (grfNew & kgrfTaskDiscovered) && pnode == m_pnodeTracked && GetNotificationListIndex(pnode) != -1;
}

void CTaskGraphMgr::OnNodeFlagsChanged(const STaskNode *pnode, uint32_t grfOld, uint32_t grfNew)
{
    if (!pnode || pnode->m_i < 0 || pnode->m_i >= m_cnode)
        return;
    STaskNodeState &nodestate = m_anodestate[pnode->m_i];
    const uint32_t grfDiff = grfOld ^ grfNew;
    if ((grfDiff & kgrfTaskDiscovered) && !nodestate.m_ptimerObjective)
        nodestate.m_ptimerObjective = PNodeTimerNew(pnode->m_i);
    if (FGuidesOnDiscovery(pnode, grfNew))
        UpdateGuidance(false);
    if ((grfDiff & (kgrfTaskRumour | kgrfTaskDiscovered)) && !nodestate.m_ptimerMarker)
        nodestate.m_ptimerMarker = PNodeTimerNew(pnode->m_i);
}
