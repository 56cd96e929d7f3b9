#include "ne/world/spawnrequest.h"

#include "ne/file/packset.h"
#include "ne/math/xform.h"
#include "ne/object/lodata.h"
#include "ne/object/so.h"
#include "ne/reflect/classrec.h"
#include "ne/world/proxyfile.h"
#include "ne/world/proxysite.h"
#include "ne/world/spawnset.h"
#include "ne/world/spawnsetdef.h"

SSpawnRequest::SSpawnRequest(uint64_t hashEntry, CLo *ploRef, const SSpawnAction *aaction, int caction,
                             int32_t value, void *pvExtra)
    : m_hashEntry(hashEntry), m_value(value), m_pvExtra(pvExtra)
{
    TakeObjectRef(&m_pbasicRef, ploRef);
    for (int i = 0; i < caction; ++i)
        m_aryaction.Append(aaction[i]);
}

SSpawnRequest::~SSpawnRequest()
{
    DropObjectRef(&m_pbasicRef);
}

void SSpawnRequest::OnSpawnSet(CSpawnSet *pset)
{
    ApplySpawnFlavor(pset, m_hashFlavor);
    CProxyFile *pproxy = !pset->m_approxy.FEmpty() ? pset->m_approxy[0] : nullptr;
    RunSpawnActions(pset, m_aryaction.m_pv, m_aryaction.C(), pproxy ? pproxy->m_pspawnOwner : nullptr);
}

CLo *SSpawnRequest::PSpawnOfClass(SSpawnRequest *preq, int32_t cid)
{
    CLo *ploRef = static_cast<CLo *>(preq->m_pbasicRef);
    if (!ploRef)
        return nullptr;
    SXform xf;
    SXform::FromQuat(xf, SQuat{0, 0, 0, 1});
    int32_t value = -1;
    if (FClassIdIsA(ploRef->ClassId(), kcidXo)) {
        const CXo *pxo = static_cast<const CXo *>(ploRef);
        pxo->GetMatLocal(xf);
        value = pxo->m_iParentBone;
    }
    CPack *ppack = ploRef->m_pdata ? ploRef->m_pdata->m_ppackOwner : nullptr;
    const SPackNamedEntry *pentry = PPackEntryFind(&g_packset, ppack, preq->m_hashEntry);
    CProxyFile *pproxyOwner =
        FIsProxyFile(ploRef->m_pspawnOwner) ? static_cast<CProxyFile *>(ploRef->m_pspawnOwner) : nullptr;
    CSpawnSet *pset = PSpawnFromSpawnSet(PSpawnSetDefOfEntry(pentry), preq->m_hashEntry, 0, 0, preq, nullptr,
                                         ploRef, pproxyOwner, ploRef->m_pParent, value, &xf, nullptr);
    return PObjectOfSetOfClass(nullptr, cid, pset);
}

CLo *PObjectOfClassOrSub(CLo *psite, int32_t cid, uint64_t key)
{
    (void)key; // objects answer no sub-object queries yet
    CProxySite *pproxysite = PProxySite(psite);
    return pproxysite ? PObjectOfSetOfClass(nullptr, cid, pproxysite->SpawnInstance(nullptr)) : nullptr;
}

CProxyFile *PResolveObjectRef(CLo *psite, uint64_t key)
{
    (void)key;
    CProxySite *pproxysite = PProxySite(psite);
    CSpawnSet *pset = pproxysite ? pproxysite->SpawnInstance(nullptr) : nullptr;
    return pset && !pset->m_approxy.FEmpty() ? pset->m_approxy[0] : nullptr;
}
