// Building a spawn set's nodes and objects, completing their spawns, and collecting what the
// set spawned.

#include "ne/math/quat.h"
#include "ne/math/xform.h"
#include "ne/object/limitunspawn.h"
#include "ne/object/lo.h"
#include "ne/object/lodata.h"
#include "ne/object/lolist.h"
#include "ne/object/so.h"
#include "ne/object/spawncontext.h"
#include "ne/reflect/classrec.h"
#include "ne/reflect/classref.h"
#include "ne/script/splicecallback.h"
#include "ne/script/spliceenv.h"
#include "ne/world/proxyfile.h"
#include "ne/world/spawner.h"
#include "ne/world/spawnset.h"
#include "ne/world/spawnsetchain.h"
#include "ne/world/spawnsetdef.h"

#include <cstring>

namespace {

constexpr int32_t kcidXoDataFirst = 719;
constexpr int32_t kcidXoDataLast = 991;

SXform LocalXform(const SSpawnRecord &rec)
{
    SXform xf;
    SXform::FromQuat(xf, SQuat{rec.m_aRot[0], rec.m_aRot[1], rec.m_aRot[2], rec.m_aRot[3]});
    for (int i = 0; i < 3; ++i)
        xf.row[i] = xf.row[i] * rec.m_aScale[i];
    xf.row[3] = SVec4{rec.m_aPos[0], rec.m_aPos[1], rec.m_aPos[2], 1.0f};
    return xf;
}

SPlacement PlacementOf(const SSpawnRecord &rec)
{
    SPlacement placement;
    placement.m_grfPlacement = rec.m_wSpawn;
    std::memcpy(placement.m_aPos, rec.m_aPos, sizeof(placement.m_aPos));
    std::memcpy(placement.m_aRot, rec.m_aRot, sizeof(placement.m_aRot));
    std::memcpy(placement.m_aScale, rec.m_aScale, sizeof(placement.m_aScale));
    return placement;
}

bool FScriptInstance(const CLo *plo)
{
    return plo->spliceEnv != nullptr;
}

} // namespace

void CSpawnSet::AddMember(CProxyFile *pproxy, int index)
{
    pproxy->SetSpawnSet(this, int16_t(index));
    ++pproxy->refcount; // the node array's count until LinkMembers
}

void CSpawnSet::CreateDefinition(int32_t i, CSpawnable *pspawnOwner, const SSpawnContext *pctx)
{
    const SSpawnNodeRecord *prec = PNodeRecord(i);
    if (prec && prec->m_iParent >= 0) {
        CreateMemberAt(i, pctx);
        return;
    }
    CProxyFile *pproxy = nullptr;
    if (prec && prec->m_ppproxydata)
        PNewProxyFileNode(reinterpret_cast<SLoadable *>(*prec->m_ppproxydata), &pproxy, pspawnOwner, prec,
                          pctx);
    if (!pproxy) {
        m_approxy.Append(nullptr);
        return;
    }
    AddMember(pproxy, m_approxy.C());
    ReleaseCounted(pproxy);
}

void CSpawnSet::CreateMemberAt(int32_t index, const SSpawnContext *pctx)
{
    const SSpawnNodeRecord *prec = PNodeRecord(index);
    const int iParent = prec ? prec->m_iParent : -1;
    CProxyFile *pproxyParent = iParent >= 0 && iParent < m_approxy.C() ? m_approxy[iParent] : nullptr;
    CProxyFile *pproxy = nullptr;
    if (pproxyParent && prec->m_ppproxydata)
        PNewProxyFileNode(reinterpret_cast<SLoadable *>(*prec->m_ppproxydata), &pproxy, pproxyParent, prec,
                          pctx);
    if (!pproxy) {
        m_approxy.Append(nullptr);
        return;
    }
    AddMember(pproxy, index);
    ReleaseCounted(pproxy);
}

void CSpawnSet::SpawnMember(uint32_t grf, CLo *ploParent, int32_t value, const SXform *pxfSpawn,
                            int32_t index, const SSpawnContext *pctx)
{
    const SSpawnRecord *prec = PObjectRecord(index);
    SLoData *pdata = prec && prec->m_ppdata ? *prec->m_ppdata : nullptr;
    CProxyFile *pproxy =
        prec && prec->m_iNode >= 0 && prec->m_iNode < m_approxy.C() ? m_approxy[prec->m_iNode] : nullptr;
    CLo *ploParentRec = nullptr;
    if (prec && prec->m_iParent >= 0)
        ploParentRec = prec->m_iParent < m_aplo.C() ? m_aplo[prec->m_iParent] : nullptr;
    if (!pdata || !pproxy || (prec->m_iParent >= 0 && !ploParentRec)) {
        m_aplo.Append(nullptr);
        return;
    }

    SSpawnRecord recPlaced;
    const SSpawnRecord *precPlaced = prec;
    if ((grf & kfSpawnPlace) && pxfSpawn && prec->m_iParent < 0 && pdata->m_cid >= kcidXoDataFirst &&
        pdata->m_cid <= kcidXoDataLast) {
        recPlaced = *prec;
        SVec4 pos, scale;
        SQuat rot;
        SXform::DecomposeRelative(LocalXform(*prec), *pxfSpawn, &pos, &rot, &scale);
        const float apos[3] = {pos.x, pos.y, pos.z}, arot[4] = {rot.x, rot.y, rot.z, rot.w};
        const float ascale[3] = {scale.x, scale.y, scale.z};
        std::memcpy(recPlaced.m_aPos, apos, sizeof(apos));
        std::memcpy(recPlaced.m_aRot, arot, sizeof(arot));
        std::memcpy(recPlaced.m_aScale, ascale, sizeof(ascale));
        recPlaced.m_wSpawn = uint16_t(value);
        precPlaced = &recPlaced;
    }

    CLo *plo = static_cast<CLo *>(static_cast<CBasic *>(SClassRef::PCreate(pdata, pctx)));
    if (!plo) {
        m_aplo.Append(nullptr);
        return;
    }
    plo->m_iGroupMember = int16_t(index);
    m_aplo.Append(plo);
    const SPlacement placement = PlacementOf(*precPlaced);
    SSpawnArgs args;
    args.m_pplacement = &placement;
    args.m_bSpawnFlag = prec->m_bSpawnFlags;
    args.m_parena = pctx ? pctx->m_parena : nullptr; // what the object makes comes from its arena too
    plo->InitSpawned(pdata, pproxy, ploParentRec ? ploParentRec : ploParent, &args);

    const int id = prec->m_idLocal;
    if (id >= 0) {
        while (m_aiLocalId.C() <= id)
            m_aiLocalId.Append(-1);
        m_aiLocalId[id] = index;
    }
}

void CSpawnSet::LinkMembers(const void *pvMessage)
{
    for (int i = 0; i < m_approxy.C(); ++i) {
        if (CProxyFile *pproxy = m_approxy[i])
            ReleaseCounted(pproxy); // a node nothing else holds dies here and leaves the array
    }
    // Replicated objects attach to replication before any of them joins the world.
    for (int i = 0; i < m_aplo.C(); ++i) {
        if (CLo *plo = m_aplo[i]; plo && plo->m_replicationMode != -1)
            plo->AttachReplication(pvMessage);
    }
    for (int i = 0; i < m_aplo.C(); ++i) {
        if (CLo *plo = m_aplo[i])
            plo->LinkIntoWorld();
    }
    for (int i = 0; i < m_approxy.C(); ++i) {
        if (CProxyFile *pproxy = m_approxy[i])
            pproxy->LinkName();
    }
}

void CSpawnSet::RunMemberInitialiser(int32_t index)
{
    CLo *plo = index >= 0 && index < m_aplo.C() ? m_aplo[index] : nullptr;
    if (!plo)
        return;
    if (PfnSpliceSpawn pfn = plo->PFirstScriptMember())
        pfn(plo, plo->m_pspawnOwner);
}

void CSpawnSet::RunMemberInitialisers()
{
    for (int i = 0; i < m_aplo.C(); ++i)
        RunMemberInitialiser(i);
    ApplyInjections();
}

void CSpawnSet::ApplyInjections()
{
    if (!m_pdef)
        return;
    for (int i = 0; i < m_pdef->m_cInjection; ++i) {
        const SSpawnInjection &inj = m_pdef->m_ainjection[i];
        const SSpawnInjectionData *pinj = static_cast<const SSpawnInjectionData *>(inj.m_pinjection);
        CLo *plo = inj.m_iObject >= 0 && inj.m_iObject < m_aplo.C() ? m_aplo[inj.m_iObject] : nullptr;
        if (!pinj || !plo)
            continue;
        CProxyFile *pproxy =
            inj.m_iNode >= 0 && inj.m_iNode < m_approxy.C() ? m_approxy[inj.m_iNode] : nullptr;
        ApplyScriptInjection(plo, pproxy, pinj->m_pfnMember, pinj->m_pclass);
    }
}

void CSpawnSet::FireApplyProps()
{
    for (int i = 0; i < m_aplo.C(); ++i) {
        if (CLo *plo = m_aplo[i]; plo && FScriptInstance(plo))
            PRunSpliceCallback(plo, EVID_OnApplyProps);
    }
}

void CSpawnSet::CompleteMemberSpawns()
{
    for (int i = 0; i < m_aplo.C(); ++i) {
        CLo *plo = m_aplo[i];
        if (!plo)
            continue;
        plo->ApplyDefinitionProperties();
        plo->RefreshWorldState();
        if (FScriptInstance(plo))
            PRunSpliceCallback(plo, EVID_OnSpawn);
        plo->ReleaseReplication();
        if (plo->m_iFirstTask != -1)
            plo->RequestRemove();
        plo->ClearHeld();
    }
    for (int i = 0; i < m_aplo.C(); ++i) {
        CLo *plo = m_aplo[i];
        if (!plo)
            continue;
        plo->PostSpawn();
        if (FScriptInstance(plo)) {
            PRunSpliceCallback(plo, EVID_OnPostSpawn);
            while (plo->spliceEnv && plo->spliceEnv->m_pclass->FHasOnlySpawnHandlers())
                plo->PopSpliceEnv();
        }
    }
}

namespace {

// True when the set is pset itself or nested in it.
bool FSetWithin(const CSpawnSet *psetOf, const CSpawnSet *pset)
{
    for (; psetOf; psetOf = psetOf->m_psetParent) {
        if (psetOf == pset)
            return true;
    }
    return false;
}

// An object whose parent goes with the set goes when its parent is destroyed.
bool FGoesWithParent(const CLo *plo, const CSpawnSet *pset)
{
    const CLo *ploParent = plo->m_pParent;
    return ploParent && FSetWithin(PSpawnSetOfOwner(ploParent->m_pspawnOwner), pset);
}

} // namespace

void CSpawnSet::CollectObjects(CSpawnSet *pset, CAry<CLo *> *paryplo)
{
    for (int i = 0; i < pset->m_aplo.C(); ++i) {
        CLo *plo = pset->m_aplo[i];
        if (plo && !FGoesWithParent(plo, pset))
            paryplo->Append(plo);
    }
    for (CLo *plo = pset->m_lolistSpawned.m_ploFirst; plo; plo = LoGroupList::PNext(plo)) {
        if (!FGoesWithParent(plo, pset))
            paryplo->Append(plo);
    }
    SpawnSetChildChain::CIter iter(&pset->m_chainChild);
    while (CSpawnSet *psetChild = iter.PNext())
        CollectObjects(psetChild, paryplo);
}

void CSpawnSet::DestroyObjects(CSpawnSet *pset)
{
    pset->AddRef();
    pset->UnlinkFromSite();
    CAry<CLo *> aryplo(MEMK_Spawning);
    CollectObjects(pset, &aryplo);
    for (CLo *plo : aryplo)
        CLo::Destroy(plo);
    Release(pset);
}

void CSpawnSet::UnspawnObjects(CSpawnSet *pset)
{
    pset->AddRef();
    CAry<CLo *> aryplo(MEMK_Spawning);
    CollectObjects(pset, &aryplo);
    for (CLo *plo : aryplo) {
        if (plo->FAdded() && FDeferUnspawnClass(plo->ClassId()))
            CLimitUnspawnManager::AddToDeferUnspawn(plo);
        else
            CLo::Destroy(plo);
    }
    Release(pset);
}
