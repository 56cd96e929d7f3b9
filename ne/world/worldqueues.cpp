#include "ne/core/jobmgr.h"
#include "ne/object/so.h"
#include "ne/world/worldmgr.h"

// The world's queues of deferred work: despawned objects kept to the end of the frame, solver
// objects that found themselves outside the world, parent links that wait for a cycle to
// break, and the jobs of the update's job batch.

namespace {

// Is pupd on the parent chain that starts at pupdFrom?
bool FChainContains(const SWorldUpdater *pupdFrom, const SWorldUpdater *pupd)
{
    for (const SWorldUpdater *p = pupdFrom; p; p = p->m_pupdParent) {
        if (p == pupd)
            return true;
    }
    return false;
}

} // namespace

void CWorldManager::QueueDespawn(int cplo, CLo *const *aplo)
{
    for (int i = 0; i < cplo; ++i) {
        if (!aplo[i])
            continue;
        ++aplo[i]->refcount;
        m_aploDestroyed.Append(aplo[i]);
    }
}

void CWorldManager::FlushDespawnQueue()
{
    m_xp.ProcessQueuedBundles();
    for (CLo *plo : m_aploDestroyed)
        plo->ReleaseScriptInstance();
    ReleaseDestroyedObjects();
}

void CWorldManager::QueueDeferredDestroy(CLo *plo)
{
    if (plo)
        m_aryploDeferredDestroy.Append(plo);
}

void CWorldManager::FlushDeferredDestroys()
{
    for (int i = 0; i < m_aryploDeferredDestroy.C(); ++i) {
        CLo *plo = m_aryploDeferredDestroy[i];
        if (!plo)
            continue; // died while queued
        const int32_t cid = plo->ClassId();
        if (cid >= kcidSo && cid <= kcidSoLast)
            static_cast<CSo *>(plo)->KillOutOfWorld(nullptr, 1);
        else
            plo->RequestRemove();
    }
    m_aryploDeferredDestroy.Clear();
}

void CWorldManager::AddPendingParent(SWorldUpdater *pupd, SWorldUpdater *pupdParent)
{
    for (int i = 0; i < m_aryupdPending.C(); ++i) {
        if (m_aryupdPending[i].pupd == pupd) {
            m_aryupdPending[i].pupdParent = pupdParent;
            return;
        }
    }
    m_aryobjPendingOwner.Append(pupd->Owner());
    m_aryupdPending.Append(SPendingParent{pupd, pupdParent});
}

namespace {

// Removes record i: the last record moves into its place.
void RemovePendingAt(CWorldManager *pworld, int i)
{
    pworld->m_aryobjPendingOwner.RemoveRangeUnordered(i, 1);
    const int iLast = pworld->m_aryupdPending.C() - 1;
    pworld->m_aryupdPending[i] = pworld->m_aryupdPending[iLast];
    pworld->m_aryupdPending.m_c = iLast;
}

} // namespace

void CWorldManager::RemovePendingParent(SWorldUpdater *pupd)
{
    for (int i = 0; i < m_aryupdPending.C(); ++i) {
        if (m_aryupdPending[i].pupd == pupd) {
            RemovePendingAt(this, i);
            return;
        }
    }
}

void CWorldManager::PruneHandleLinks()
{
    for (int i = m_aryupdPending.C() - 1; i >= 0; --i) {
        if (i >= m_aryupdPending.C())
            continue; // a retry below removed more than its own record
        const SPendingParent rec = m_aryupdPending[i];
        if (!m_aryobjPendingOwner[i]) {
            RemovePendingAt(this, i);
            continue;
        }
        if (FChainContains(rec.pupdParent, rec.pupd))
            continue;
        RemovePendingAt(this, i);
        rec.pupd->SetParent(rec.pupdParent);
    }
}

bool CWorldManager::FAddUpdateJob(void (*pfn)(void *), void *pvArg)
{
    if (!m_pbatchUpdate || m_pbatchUpdate->m_cJob >= m_cjobUpdateMax)
        return false;
    m_pbatchUpdate->AppendJob(pfn, pvArg);
    return true;
}
