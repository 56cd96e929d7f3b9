#include "ne/mission/taskgraphmgr.h"

#include "ne/core/slotheap.h"
#include "ne/mission/slotheaps.h"

#include <new>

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

namespace {

bool FSamePath(const STaskNode &node, const STaskPath &path)
{
    if (node.m_c != path.m_c)
        return false;
    for (int i = 0; i < path.m_c; ++i) {
        if (node.m_aid[i] != path.m_aid[i])
            return false;
    }
    return true;
}

} // namespace

const void *CTaskGraphMgr::PTaskInstByPath(const STaskPath &, const void *, int) const
{
    return nullptr;
}

const STaskNode *CTaskGraphMgr::PTaskNodeByPath(const STaskPath &path) const
{
    for (const STaskNode &node : m_arynode) {
        if (FSamePath(node, path))
            return &node;
    }
    return nullptr;
}

void CTaskGraphMgr::Subscribe(const STaskPath &path, CLo *plo)
{
    if (path.m_c > kcTaskPathMax)
        return;
    for (const SSubscription &sub : m_arysub) {
        if (sub.m_plo == plo && FSamePath(sub.m_path, path))
            return;
    }
    SSubscription sub{};
    for (int i = 0; i < path.m_c; ++i)
        sub.m_path.m_aid[i] = path.m_aid[i];
    sub.m_path.m_c = path.m_c;
    sub.m_plo = plo;
    m_arysub.Append(sub);
}

void CTaskGraphMgr::Unsubscribe(const STaskPath &path, CLo *plo)
{
    for (int i = m_arysub.C() - 1; i >= 0; --i) {
        if (m_arysub[i].m_plo == plo && FSamePath(m_arysub[i].m_path, path))
            m_arysub.RemoveAt(i);
    }
}

int CTaskGraphMgr::CSubscriber(const STaskPath &path) const
{
    int c = 0;
    for (const SSubscription &sub : m_arysub)
        c += FSamePath(sub.m_path, path) ? 1 : 0;
    return c;
}

STaskThunk *PTaskThunkNew(const void *ptask, bool fLive)
{
    STaskThunk *pthunk = nullptr;
    if (fLive) {
        void *pv = g_slotheapTaskThunk.PvAlloc();
        if (!pv)
            return nullptr;
        pthunk = new (pv) STaskThunk;
    } else {
        pthunk = new STaskThunk;
    }
    pthunk->m_ptask = ptask;
    pthunk->m_fLive = fLive;
    return pthunk;
}

void FreeTaskThunk(STaskThunk *pthunk)
{
    if (!pthunk)
        return;
    if (pthunk->m_fLive)
        g_slotheapTaskThunk.Free(pthunk);
    else
        delete pthunk;
}

void CTaskGraphMgr::OnTimeOfDayChanged()
{
    // Conditions live in a bound graph's tasks; none is bound yet.
}
