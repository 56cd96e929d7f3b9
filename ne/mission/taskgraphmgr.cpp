#include "ne/mission/taskgraphmgr.h"

CTaskGraphMgr g_taskgraphmgr;

CTaskGraphMgr *PTaskGraphMgr()
{
    return &g_taskgraphmgr;
}

void CTaskGraphMgr::CreateMissionPackRequest()
{
    // The pack pager takes no requests yet, so there is no mission pack request to make.
}

void CTaskGraphMgr::FlushCompletionRequests(bool)
{
    // No task completes before a graph is bound, so no completion request is pending.
}

void CTaskGraphMgr::DrainEventQueue()
{
    // Events are queued only into a live graph, and none is bound.
}

void CTaskGraphMgr::UpdatePolycutPreload()
{
    // Without a bound graph there is no cut-scene to preload.
}

void CTaskGraphMgr::UpdateMissionPackRequest()
{
    // Without a live graph no mission asks for packs.
}

void CTaskGraphMgr::EndSimulation()
{
    // Without a bound graph there is no mission state to carry past the simulation step.
}

void CTaskGraphMgr::ReportSaveKind()
{
    // No mission is tracked before a graph is bound, so there is no mission kind to report.
}

int CTaskGraphMgr::TaskStateOfSlot(int iSlot) const
{
    constexpr int32_t kgrfTaskState = 0xf;
    if (iSlot < 0 || iSlot >= m_arywTaskState.C())
        return -1;
    return m_arywTaskState[iSlot] & kgrfTaskState;
}
