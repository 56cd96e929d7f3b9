#include "ne/world/spawnset.h"

#include "ne/object/lolist.h"
#include "ne/world/proxyfile.h"

void CSpawnSet::Release(CSpawnSet *pspawnset)
{
    if (pspawnset && --pspawnset->m_cRef == 0)
        delete pspawnset;
}

void CSpawnSet::ClearMemberSlot(int iMember)
{
    if (iMember >= 0 && iMember < m_aplo.C())
        m_aplo[iMember] = nullptr;
}

void CSpawnSet::AppendSpawned(CLo *plo)
{
    LoGroupList::Append(&m_lolistSpawned, plo);
}

void CSpawnSet::UnlinkSpawned(CLo *plo)
{
    const SLoLink &link = plo->m_linkGroup;
    if (link.m_ploPrev || link.m_ploNext || m_lolistSpawned.m_ploFirst == plo)
        LoGroupList::Remove(&m_lolistSpawned, plo);
}

void CSpawnSet::CreateDefinition(int32_t i)
{
    CProxyFile *pproxy = new CProxyFile;
    if (!pproxy)
        return;
    pproxy->SetSpawnSet(this, int16_t(i));
}

void CSpawnSet::DestroyDefinitions()
{
    for (int i = 0; i < m_approxy.C(); ++i) {
        if (CProxyFile *pproxy = m_approxy[i])
            delete pproxy; // leaves the node array, dropping its count on the set
    }
}

void CSpawnSet::SpawnMember(int32_t j, const float *pmatPlacement, bool fMoved)
{
    // Members are made by their definitions' classes once the world instantiates them; the
    // slot keeps the member's index meanwhile.
    (void)pmatPlacement;
    (void)fMoved;
    while (m_aplo.C() <= j)
        m_aplo.Append(nullptr);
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

CLo *PGroupLinkedObject(const CSpawnable *pspawnCtx, int32_t iLink)
{
    const CSpawnSet *pspawnset = pspawnCtx ? PSpawnSetOfOwner(pspawnCtx) : nullptr;
    if (!pspawnset || iLink < 0 || iLink >= pspawnset->m_aplo.C())
        return nullptr;
    return pspawnset->m_aplo[iLink];
}

CLo *PGroupFirstChild(const CProxyFile *pproxy)
{
    const CSpawnSet *pspawnset = pproxy ? pproxy->m_pspawnset : nullptr;
    if (!pspawnset || pproxy->m_iFirstObject < 0 || pproxy->m_iFirstObject >= pspawnset->m_aplo.C())
        return nullptr;
    return pspawnset->m_aplo[pproxy->m_iFirstObject];
}
