#include "ne/scene/ambientlight.h"

#include "ne/scene/ambientlightmesh.h"
#include "ne/scene/ambientprobes.h"

CAmbientLightManager g_ambientlightmgr;

namespace {

template <class T> T *PSetOf(const CHashMap &map, uint64_t key)
{
    const uint64_t *pvalue = map.PFind(FoldKey64(key), key);
    return pvalue ? reinterpret_cast<T *>(uintptr_t(*pvalue)) : nullptr;
}

} // namespace

void CAmbientLightManager::UpdateMeshUpload()
{
    // No probe mesh is loaded, so no upload job is started.
}

void CAmbientLightManager::ClearViewBlocks()
{
    // No view block is built while no probe mesh is loaded.
}

void CAmbientLightManager::WaitMeshUpload()
{
    // No upload job was started, so there is nothing to wait for.
}

void CAmbientLightManager::UpdateShLighting()
{
    // The SH work is recorded by the sky renderer, which does not draw yet.
}

void CAmbientLightManager::BindMeshProbeSets(uint64_t key, CAmbientLightMesh *pmesh, SMeshSlot *pslot)
{
    SAmbientLightProbes *pprobes = PSetOf<SAmbientLightProbes>(m_mapProbes, key);
    pslot->pprobes = pprobes;
    pmesh->SetProbes(pprobes);
    SSkyVisibilityProbes *pskyvis = PSetOf<SSkyVisibilityProbes>(m_mapSkyVis, key);
    pmesh->SetSkyVisProbes(pskyvis);
    pslot->pskyvis = pskyvis;
    pslot->fPending = 1;
}

CAmbientLightManager::SMeshSlot *CAmbientLightManager::PSlotOf(const CAmbientLightMesh *pmesh)
{
    for (int32_t i = 0; i < m_cSlot; ++i) {
        if (m_aslot[i].pmesh == pmesh)
            return &m_aslot[i];
    }
    return nullptr;
}

void CAmbientLightManager::RemoveMesh(CAmbientLightMesh *pmesh)
{
    SMeshSlot *pslot = PSlotOf(pmesh);
    if (!pslot)
        return; // never registered
    (pmesh->m_pPrevMesh ? pmesh->m_pPrevMesh->m_pNextMesh : m_pmeshHead) = pmesh->m_pNextMesh;
    (pmesh->m_pNextMesh ? pmesh->m_pNextMesh->m_pPrevMesh : m_pmeshTail) = pmesh->m_pPrevMesh;
    pmesh->m_pNextMesh = pmesh->m_pPrevMesh = nullptr;
    *pslot = m_aslot[--m_cSlot];
    m_aslot[m_cSlot] = {};
}

void OnAmbientLightProbesLoaded(SLoadable *pload)
{
    auto *pprobes = static_cast<SAmbientLightProbes *>(pload);
    CAmbientLightManager &mgr = g_ambientlightmgr;
    const uint64_t key = pprobes->m_hashKey;
    mgr.m_mapProbes.Insert(FoldKey64(key), key, uint64_t(uintptr_t(pprobes)));
    for (int32_t i = 0; i < mgr.m_cSlot; ++i) {
        CAmbientLightManager::SMeshSlot &slot = mgr.m_aslot[i];
        if (slot.key != key)
            continue;
        slot.pprobes = pprobes;
        slot.pmesh->SetProbes(pprobes);
        slot.fPending = 1;
    }
}

void OnAmbientLightProbesUnloaded(SLoadable *pload)
{
    auto *pprobes = static_cast<SAmbientLightProbes *>(pload);
    CAmbientLightManager &mgr = g_ambientlightmgr;
    mgr.m_mapProbes.FRemoveValue(FoldKey64(pprobes->m_hashKey), pprobes->m_hashKey, uint64_t(uintptr_t(pprobes)));
    for (int32_t i = 0; i < mgr.m_cSlot; ++i) {
        CAmbientLightManager::SMeshSlot &slot = mgr.m_aslot[i];
        if (slot.pprobes != pprobes)
            continue;
        slot.pprobes = nullptr;
        slot.pmesh->SetProbes(nullptr);
    }
}

void OnSkyVisibilityProbesLoaded(SLoadable *pload)
{
    auto *pskyvis = static_cast<SSkyVisibilityProbes *>(pload);
    CAmbientLightManager &mgr = g_ambientlightmgr;
    const uint64_t key = pskyvis->m_hashKey;
    mgr.m_mapSkyVis.Insert(FoldKey64(key), key, uint64_t(uintptr_t(pskyvis)));
    for (int32_t i = 0; i < mgr.m_cSlot; ++i) {
        CAmbientLightManager::SMeshSlot &slot = mgr.m_aslot[i];
        if (slot.key != key)
            continue;
        slot.pskyvis = pskyvis;
        slot.pmesh->SetSkyVisProbes(pskyvis);
        slot.fPending = 1;
    }
}

void OnSkyVisibilityProbesUnloaded(SLoadable *pload)
{
    auto *pskyvis = static_cast<SSkyVisibilityProbes *>(pload);
    CAmbientLightManager &mgr = g_ambientlightmgr;
    mgr.m_mapSkyVis.FRemoveValue(FoldKey64(pskyvis->m_hashKey), pskyvis->m_hashKey, uint64_t(uintptr_t(pskyvis)));
    for (int32_t i = 0; i < mgr.m_cSlot; ++i) {
        CAmbientLightManager::SMeshSlot &slot = mgr.m_aslot[i];
        if (slot.pskyvis != pskyvis)
            continue;
        slot.pskyvis = nullptr;
        slot.pmesh->SetSkyVisProbes(nullptr);
    }
}
