#include "ne/world/spawnset.h"

#include "ne/core/listcursor.h"
#include "ne/core/slotheap.h"
#include "ne/object/lolist.h"
#include "ne/world/proxyfile.h"
#include "ne/world/proxysite.h"
#include "ne/world/slotheaps.h"
#include "ne/world/spawnsetchain.h"
#include "ne/world/spawnsetdef.h"

#include <new>

static_assert(sizeof(CSpawnSet) <= 240, "a spawn set fits its slot heap's slots");

void *CSpawnSet::operator new(size_t cb) noexcept
{
    (void)cb;
    return g_slotheapSpawnSet.PvAlloc();
}

void CSpawnSet::operator delete(void *pv)
{
    if (pv)
        g_slotheapSpawnSet.Free(pv);
}

CSpawnSet::CSpawnSet(const SSpawnSetDef *pdef, CPack *ppack, CSpawnSet *psetParent)
    : m_pdef(pdef), m_ppack(ppack), m_approxy(MEMK_Spawning), m_aplo(MEMK_Spawning), m_apsetSub(MEMK_Ary),
      m_aiLocalId(MEMK_Ary)
{
    if (pdef) {
        m_approxy.Reserve(pdef->m_cNode);
        m_aplo.Reserve(pdef->m_cRec);
        m_aiLocalId.Reserve(pdef->m_cRec);
    }
    if (psetParent) {
        m_psetParent = psetParent;
        SpawnSetChildChain::Append(&psetParent->m_chainChild, this);
    }
}

CSpawnSet::~CSpawnSet()
{
    m_tagLive = 0;
    UnlinkFromSite();
    if (m_psetParent) {
        SpawnSetChildChain::Remove(&m_psetParent->m_chainChild, this);
        m_psetParent = nullptr;
    }
    // A registered sub-set leaves its root's array; the root itself never counts as one.
    CSpawnSet *psetRoot = m_ppack ? m_ppack->m_pspawnset : nullptr;
    if (m_idBase >= 0 && m_idNext < 0 && psetRoot && psetRoot != this) {
        for (int i = 0; i < psetRoot->m_apsetSub.C(); ++i) {
            if (psetRoot->m_apsetSub[i] == this) {
                psetRoot->m_apsetSub[i] = nullptr;
                break;
            }
        }
    }
    while (CLo *plo = m_lolistSpawned.m_ploFirst)
        LoGroupList::Remove(&m_lolistSpawned, plo);
    while (CSpawnSet *psetChild = m_chainChild.m_psetFirst) {
        SpawnSetChildChain::Remove(&m_chainChild, psetChild);
        psetChild->m_psetParent = nullptr;
    }
    m_backrefs.DetachReferrers(this);
}

void CSpawnSet::Release(CSpawnSet *pspawnset)
{
    if (pspawnset && --pspawnset->m_cRef == 0)
        delete pspawnset;
}

void CSpawnSet::LinkToSite(CLo *psite)
{
    UnlinkFromSite();
    if (SSpawnSetChain *pchain = PSiteSetChain(psite)) {
        m_psite = psite;
        SpawnSetSiteChain::Append(pchain, this);
    }
}

void CSpawnSet::UnlinkFromSite()
{
    if (SSpawnSetChain *pchain = PSiteSetChain(m_psite))
        SpawnSetSiteChain::Remove(pchain, this);
    m_psite = nullptr;
}

void CSpawnSet::RegisterSubSet(CSpawnSet *psetRoot, CSpawnSet *psetSub)
{
    const SSpawnSetDef *pdefSub = psetSub->m_pdef;
    const int cId = pdefSub ? pdefSub->m_cId : 0;
    psetSub->m_idBase = psetRoot->m_idNext;
    psetRoot->m_idNext += cId;
    if (psetRoot->m_pdef && psetRoot->m_pdef->m_cIndexStatic >= 0) {
        psetSub->m_iIndexBase = psetRoot->m_iIndexNextB;
        psetRoot->m_iIndexNextB += pdefSub ? pdefSub->m_cIndexStatic : 0;
    } else {
        psetSub->m_iIndexBase = psetRoot->m_iIndexNextA;
        psetRoot->m_iIndexNextA += pdefSub ? pdefSub->m_cRec : 0;
    }
    psetRoot->m_apsetSub.Append(psetSub);
}

void CSpawnSet::InitIdRanges()
{
    m_idBase = 0;
    m_idNext = m_pdef ? m_pdef->m_cId : 0;
    m_iIndexBase = 0;
    if (m_pdef && m_pdef->m_cIndexStatic >= 0)
        m_iIndexNextB = m_pdef->m_cIndexStatic;
    else
        m_iIndexNextA = m_pdef ? m_pdef->m_cRec : 0;
}

const SSpawnNodeRecord *CSpawnSet::PNodeRecord(int i) const
{
    return m_pdef && i >= 0 && i < m_pdef->m_cNode ? &m_pdef->m_anode[i] : nullptr;
}

const SSpawnRecord *CSpawnSet::PObjectRecord(int i) const
{
    return m_pdef && i >= 0 && i < m_pdef->m_cRec ? &m_pdef->m_arec[i] : nullptr;
}

void CSpawnSet::CollectRootNodes(CAry<CProxyFile *> *parypproxy) const
{
    for (int i = 0; i < m_approxy.C(); ++i) {
        const SSpawnNodeRecord *prec = PNodeRecord(i);
        if (!prec || prec->m_iParent >= 0)
            return;
        if (m_approxy[i])
            parypproxy->Append(m_approxy[i]);
    }
}

CLo *CSpawnSet::PRootObject() const
{
    CLo *plo = nullptr;
    return CollectRootObjects(&plo, 1) ? plo : nullptr;
}

int CSpawnSet::CollectRootObjects(CLo **aplo, int cMax) const
{
    if (m_approxy.FEmpty() || !m_approxy[0])
        return 0;
    return std::min(cMax, CollectGroupChildren(m_approxy[0], aplo, cMax));
}

bool CSpawnSet::FIsRootNodeMain() const
{
    return !m_approxy.FEmpty() && m_approxy[0] && m_approxy[0]->FTransparent();
}

int CSpawnSet::LocalIdOf(int32_t index) const
{
    const SSpawnRecord *prec = PObjectRecord(index);
    return prec ? prec->m_idLocal : -1;
}

int CSpawnSet::IndexOfLocalId(int id) const
{
    return id >= 0 && id < m_aiLocalId.C() ? m_aiLocalId[id] : -1;
}

bool CSpawnSet::PObjectAtGlobalIndex(int32_t index, CLo **pplo) const
{
    *pplo = nullptr;
    if (index < 0 || index >= m_iIndexNextA)
        return false;
    const CSpawnSet *psetCover = nullptr;
    for (int i = 0; i < m_apsetSub.C(); ++i) {
        const CSpawnSet *psetSub = m_apsetSub[i];
        if (!psetSub)
            continue;
        if (psetSub->m_iIndexBase > index)
            break;
        psetCover = psetSub;
    }
    if (psetCover) {
        const int iLocal = index - psetCover->m_iIndexBase;
        if (iLocal < psetCover->m_aplo.C())
            *pplo = psetCover->m_aplo[iLocal];
    }
    return true;
}

void CSpawnSet::AddLooseObject(CLo *plo)
{
    LoGroupList::Append(&m_lolistSpawned, plo);
}

void CSpawnSet::RemoveLooseObject(CLo *plo)
{
    const SLoLink &link = plo->m_linkGroup;
    if (link.m_ploPrev || link.m_ploNext || m_lolistSpawned.m_ploFirst == plo)
        LoGroupList::Remove(&m_lolistSpawned, plo);
}

void CSpawnSet::ClearMemberSlot(CLo *plo)
{
    const int i = plo->m_iGroupMember;
    if (i >= 0 && i < m_aplo.C() && m_aplo[i] == plo)
        m_aplo[i] = nullptr;
    plo->m_iGroupMember = -1;
}

CSpawnSet *PSpawnSetOfOwner(const CSpawnable *pspawnOwner)
{
    return FIsProxyFile(pspawnOwner) ? static_cast<const CProxyFile *>(pspawnOwner)->m_pspawnset : nullptr;
}

CPack *PGroupContainer(const CSpawnable *pspawnOwner)
{
    const CSpawnSet *pspawnset = PSpawnSetOfOwner(pspawnOwner);
    return pspawnset ? pspawnset->m_ppack : nullptr;
}

namespace {

// The node's root range [first, end) in its set's object array; empty without one. A node
// made without a record stands for its first object alone.
void RootRange(const CProxyFile *pproxy, int *piFirst, int *piEnd)
{
    *piFirst = *piEnd = 0;
    const CSpawnSet *pset = pproxy ? pproxy->m_pspawnset : nullptr;
    if (!pset)
        return;
    const SSpawnNodeRecord *prec = pset->PNodeRecord(pproxy->m_iSet);
    const int iFirst = prec ? prec->m_iFirstObject : pproxy->m_iFirstObject;
    if (iFirst < 0)
        return;
    *piFirst = iFirst;
    *piEnd = prec ? std::max<int>(iFirst, prec->m_iObjectEnd) : iFirst + 1;
}

CLo *PObjectAt(const CSpawnSet *pset, int i)
{
    return i >= 0 && i < pset->m_aplo.C() ? pset->m_aplo[i] : nullptr;
}

} // namespace

CLo *PGroupLinkedObject(const CSpawnable *pspawnCtx, int32_t iLink)
{
    const CSpawnSet *pspawnset = pspawnCtx ? PSpawnSetOfOwner(pspawnCtx) : nullptr;
    if (!pspawnset || iLink < 0)
        return nullptr;
    const CProxyFile *pproxy = static_cast<const CProxyFile *>(pspawnCtx);
    const SSpawnNodeRecord *prec = pspawnset->PNodeRecord(pproxy->m_iSet);
    if (!prec)
        return PObjectAt(pspawnset, iLink);
    const SSpawnSetDef *pdef = pspawnset->m_pdef;
    const int iEntry = prec->m_iLinkBase + iLink;
    if (iEntry < 0 || iEntry >= pdef->m_cLink)
        return nullptr;
    return PObjectAt(pspawnset, pdef->m_aiLink[iEntry]);
}

CLo *PGroupFirstChild(const CProxyFile *pproxy)
{
    int iFirst, iEnd;
    RootRange(pproxy, &iFirst, &iEnd);
    return iEnd > iFirst ? PObjectAt(pproxy->m_pspawnset, iFirst) : nullptr;
}

int CollectGroupChildren(const CProxyFile *pproxy, CLo **aplo, int cMax)
{
    int iFirst, iEnd;
    RootRange(pproxy, &iFirst, &iEnd);
    for (int i = iFirst, c = 0; i < iEnd && c < cMax; ++i, ++c)
        aplo[c] = PObjectAt(pproxy->m_pspawnset, i);
    return iEnd - iFirst;
}

CLo *PGroupOwnerObject(const CProxyFile *pproxy)
{
    if (!pproxy || !pproxy->m_pspawnset)
        return nullptr;
    const CSpawnable *pspawnParent = pproxy->m_pspawnOwner;
    if (FIsProxyFile(pspawnParent) &&
        static_cast<const CProxyFile *>(pspawnParent)->m_pspawnset == pproxy->m_pspawnset)
        return nullptr;
    return pproxy->m_pspawnset->m_psite;
}
