#include "ne/mission/taskgraphmgr.h"

// The tracked node and the mission markers. So far the tracked node is only stored; its
// markers, objective messages and the profile's record come with the waypoints.

void CTaskGraphMgr::SetTrackedMission(const STaskNode *pnode, bool, bool)
{
    m_pnodeTracked = pnode;
}
