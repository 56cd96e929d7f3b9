#include "ne/mission/taskgraphmgr.h"
#include "ne/world/worldmgr.h"

// The state tests of a node that the HUD, the markers and the guidance ask.

// The node the current warp serves, any node once the warp settles, else an available or
// active one.
bool CTaskGraphMgr::FIsPresentableNow(const STaskNode *pnode) const
{
    if (pnode == g_worldmgr.PWarpTargetNode() || g_worldmgr.FIsWarpSettling())
        return true;
    if (pnode->m_i < 0 || pnode->m_i >= m_cnode)
        return false;
    const int status = m_anodestate[pnode->m_i].m_status;
    return status == MISSIONS_Available || status == MISSIONS_Active;
}

bool CTaskGraphMgr::FIsTrackableNow(const STaskNode *pnode) const
{
    if (!pnode)
        return true;
    return FIsPresentableNow(pnode) && FIsNodeKindTrackable(pnode->m_nodek);
}

int CTaskGraphMgr::GetNotificationListIndex(const STaskNode *pnode) const
{
    if (!pnode || !FIsPresentableNow(pnode) || !FIsNodeKindTrackable(pnode->m_nodek))
        return -1;
    return NotificationListIndexOfKind(pnode->m_nodek);
}
