#include "ne/coop/netsession.h"
#include "ne/mission/taskgraph.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/profile/playerprofile.h"
#include "ne/profile/profiledata.h"
#include "ne/world/warprequest.h"

// The warp's checkpoint step: the destination's tasks are put into the run states its paths
// ask for, and the tracked mission follows the destination.

namespace {

constexpr int32_t kstateCoopClient = 5;
constexpr uint32_t kgrf2WarpSendTaskStates = 0x1;
constexpr uint32_t kgrfTaskFlagsAll = 255;
constexpr uint64_t khashReasonClearInstance = 0x75e8c35f43b5fb4bull;
constexpr uint64_t khashReasonClearNode = 0xcb8c34fe29175d9bull;
constexpr uint32_t knodekNoClamp = 23;
constexpr int kLiveGenerationResolve = 2;
// The reasons a warp's task states carry: its start state.
constexpr int32_t kStartStateDefault = 1;
constexpr int32_t kStartStateRunState5 = 5;
constexpr int32_t kStartStateRunState6 = 6;

// Calls f for each task that belongs to the node directly.
template <class F> void ForEachChildTask(const CTaskGraphMgr &taskgraph, const STaskNode *pnode, F f)
{
    for (int16_t i = 0; i < taskgraph.m_cinst; ++i) {
        const STaskInst *pinst = taskgraph.m_apinst[i];
        if (pinst && pinst->m_iNode == pnode->m_i)
            f(pinst);
    }
}

// Queues, for each of the node's tasks whose run state lies outside [lo, hi], the nearer bound.
void ClampNode(CTaskGraphMgr &taskgraph, const STaskNode *pnode, int32_t lo, int32_t hi, int32_t stateStart,
               bool fPeers)
{
    ForEachChildTask(taskgraph, pnode, [&](const STaskInst *pinst) {
        const int runstate = taskgraph.RunStateOf(pinst);
        if (runstate < lo)
            taskgraph.QueueTaskState(pinst, lo, stateStart, fPeers);
        else if (runstate > hi)
            taskgraph.QueueTaskState(pinst, hi, stateStart, fPeers);
    });
}

} // namespace

int32_t CWarpRequest::OnResolveCheckpoint()
{
    CTaskGraphMgr &taskgraph = g_taskgraphmgr;
    m_pnodeMissionCache = nullptr;
    m_stampMissionCache = taskgraph.ChangeStamp() - 1;
    m_arytaskResolved.m_c = 0;
    for (const SWarpTaskPath &entry : m_params.arypath) {
        if (const STaskNode *pnode = taskgraph.PTaskNodeByPath(entry.path)) {
            m_arytaskResolved.Append(SWarpResolvedTask{pnode, nullptr, entry.value});
        } else if (const STaskInst *pinst = taskgraph.PTaskInstByPath(entry.path, nullptr, kLiveGenerationResolve)) {
            m_arytaskResolved.Append(
                SWarpResolvedTask{taskgraph.PTaskNodeOfInstance(pinst->m_i), pinst, entry.value});
        }
    }
    if (m_grf & kgrfWarpReevaluate)
        taskgraph.QueueRollbackAll();
    const bool fPeers = (m_grf2 & kgrf2WarpSendTaskStates) != 0;
    const int32_t stateStart = (m_grf2 & kgrf2WarpRunState6)   ? kStartStateRunState6
                               : (m_grf2 & kgrf2WarpRunState5) ? kStartStateRunState5
                                                               : kStartStateDefault;
    if (m_grf & kgrfWarpClampStory) {
        // Missions in progress that no live object holds go back to their start.
        for (int16_t i = 0; i < taskgraph.m_cnode; ++i) {
            const STaskNode *pnode = taskgraph.PNodeByIndex(i);
            if (pnode && !taskgraph.FHasLiveLink(pnode) && pnode->GetPhase(nullptr) == 1 &&
                pnode->m_nodek != knodekNoClamp)
                ClampNode(taskgraph, pnode, 0, 1, stateStart, fPeers);
        }
        for (const SWarpResolvedTask &task : m_arytaskResolved) {
            if (!task.pinst && task.pnode && task.value == 1)
                ClampNode(taskgraph, task.pnode, 0, 1, stateStart, fPeers);
        }
    }
    for (const SWarpResolvedTask &task : m_arytaskResolved) {
        if (task.pinst) {
            taskgraph.QueueTaskState(task.pinst, task.value, stateStart, fPeers);
            if ((m_grf & kgrfWarpClearTaskFlags) && task.value != 2)
                taskgraph.ClearTaskFlagBits(task.pinst, kgrfTaskFlagsAll, 0, khashReasonClearInstance);
        } else if (task.pnode && (task.value == 0 || task.value == 1)) {
            ClampNode(taskgraph, task.pnode, task.value, task.value, stateStart, fPeers);
            if (m_grf & kgrfWarpClearTaskFlags) {
                ForEachChildTask(taskgraph, task.pnode, [&](const STaskInst *pinst) {
                    taskgraph.ClearTaskFlagBits(pinst, kgrfTaskFlagsAll, 0, khashReasonClearNode);
                });
            }
        } else if (task.pnode && task.value == 2) {
            ForEachChildTask(taskgraph, task.pnode, [&](const STaskInst *pinst) {
                taskgraph.QueueTaskState(pinst, 1, stateStart, fPeers);
                taskgraph.QueueTaskState(pinst, 2, stateStart, fPeers);
            });
        }
    }
    taskgraph.DrainEventQueue();
    return WARPSTATE_ResolveCheckpoint;
}

void CWarpRequest::TrackDestination()
{
    CTaskGraphMgr &taskgraph = g_taskgraphmgr;
    const STrackRef track = g_gamestate.GetTrackedMission();
    if (!(m_grf & kgrfWarpKeepTracked)) {
        if (m_params.fTrackGivenMission) {
            taskgraph.SetTrackedMissionByName(uint64_t(m_params.hashTrackedMission), true, true);
        } else {
            for (const SWarpTaskPath &entry : m_params.arypath) {
                const STaskNode *pnode = nullptr;
                if (const STaskInst *pinst = taskgraph.PTaskInstByPath(entry.path, nullptr, kLiveGenerationResolve))
                    pnode = taskgraph.PTaskNodeOfInstance(pinst->m_i);
                else
                    pnode = taskgraph.PTaskNodeByPath(entry.path);
                if (!pnode)
                    continue;
                taskgraph.SetTrackedMissionByName(pnode->m_hash, true, true);
                if (taskgraph.m_pnodeTracked == pnode)
                    break;
            }
        }
    }
    // With nothing tracked, a co-op client follows its host's mission.
    if (!taskgraph.m_pnodeTracked && g_netsession.GetConnectionState() == kstateCoopClient &&
        g_netsession.m_idHostMission != -1)
        taskgraph.SetTrackedMissionByName(uint64_t(g_netsession.m_idHostMission), true, true);
    g_gamestate.StoreTrackedMission(track);
}
