#include "ne/mission/taskgraphmgr.h"

// The tracked node and the mission markers. So far the tracked node is only stored; its
// markers, objective messages and the profile's record come with the waypoints.

namespace {

constexpr uint32_t kcNodeKind = 34;

// Per node kind: whether a node of the kind can be tracked, and the notification list its
// objectives go to (-1 none).
// clang-format off
constexpr uint8_t s_afTrackable[kcNodeKind] = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 0..15
    0, 0, 1, 1, 1, 1, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, // 16..31
    0, 1,                                           // 32, 33
};
constexpr int8_t s_aiNotificationList[kcNodeKind] = {
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0, // 0..15
    -1, -1,  0,  0, -1, -1, -1, -1, -1, -1, -1, -1,  0, -1, -1, -1, // 16..31
    -1,  1,                                                         // 32, 33
};
// clang-format on

} // namespace

bool FIsNodeKindTrackable(uint32_t nodek)
{
    return nodek < kcNodeKind && s_afTrackable[nodek];
}

int NotificationListIndexOfKind(uint32_t nodek)
{
    return nodek < kcNodeKind ? s_aiNotificationList[nodek] : -1;
}

void CTaskGraphMgr::SetTrackedMission(const STaskNode *pnode, bool, bool)
{
    m_pnodeTracked = pnode;
}

void CTaskGraphMgr::SetTrackedMissionByName(uint64_t hash, bool fNotify, bool fStore)
{
    if (hash == ~0ull) {
        SetTrackedMission(nullptr, fNotify, fStore);
        return;
    }
    if (const STaskNode *pnode = PTaskNodeByName(hash))
        SetTrackedMission(pnode, fNotify, fStore);
}
