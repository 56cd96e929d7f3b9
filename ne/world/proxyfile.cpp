#include "ne/world/proxyfile.h"

#include "ne/core/listcursor.h"
#include "ne/object/lo.h"
#include "ne/object/lodata.h"
#include "ne/reflect/classref.h"
#include "ne/script/splicelist.h"
#include "ne/world/spawnset.h"
#include "ne/world/spawnsetdef.h"
#include "ne/world/worldmgr.h"

#include <algorithm>
#include <vector>

extern const uint32_t g_cbCProxyFile = sizeof(CProxyFile);

void *PvCreateCProxyFile(void *pvArena)
{
    return PvCreateBasic<CProxyFile>(pvArena);
}

void DestroyCProxyFile(void *pv)
{
    DeleteVirtualObject(pv);
}

namespace {

// Running walks over the world's proxy-file name buckets.
CListCursorChain s_curchainName;

bool FNameLinked(CProxyFile *pproxy)
{
    if (pproxy->m_nameid == ~0ull)
        return false;
    return pproxy->m_pproxyPrev || pproxy->m_pproxyNext ||
           g_worldmgr.PProxyFileNameBucket(pproxy->m_nameid)->m_pproxyFirst == pproxy;
}

void UnlinkName(CProxyFile *pproxy)
{
    if (!FNameLinked(pproxy))
        return;
    SProxyFileList *plist = g_worldmgr.PProxyFileNameBucket(pproxy->m_nameid);
    CProxyFile **ppNextWordBefore =
        pproxy->m_pproxyPrev ? &pproxy->m_pproxyPrev->m_pproxyNext : &plist->m_pproxyFirst;
    CProxyFile **ppPrevWordAfter =
        pproxy->m_pproxyNext ? &pproxy->m_pproxyNext->m_pproxyPrev : &plist->m_pproxyLast;
    s_curchainName.OnUnlink(&pproxy->m_pproxyNext, ppNextWordBefore, &pproxy->m_pproxyPrev, ppPrevWordAfter);
    *ppNextWordBefore = pproxy->m_pproxyNext;
    *ppPrevWordAfter = pproxy->m_pproxyPrev;
    pproxy->m_pproxyNext = pproxy->m_pproxyPrev = nullptr;
}

} // namespace

CProxyFile::~CProxyFile()
{
    SetSpawnSet(nullptr, -1);
    SetNameId(~0ull);
}

void CProxyFile::SetNameId(uint64_t nameid)
{
    UnlinkName(this);
    m_nameid = nameid;
    LinkName();
}

void CProxyFile::LinkName()
{
    if (m_nameid == ~0ull || FNameLinked(this))
        return;
    SProxyFileList *plist = g_worldmgr.PProxyFileNameBucket(m_nameid);
    m_pproxyPrev = plist->m_pproxyLast;
    m_pproxyNext = nullptr;
    if (plist->m_pproxyLast)
        plist->m_pproxyLast->m_pproxyNext = this;
    else
        plist->m_pproxyFirst = this;
    plist->m_pproxyLast = this;
}

void CProxyFile::SetSpawnSet(CSpawnSet *pspawnset, int16_t iSet)
{
    if (m_pspawnset) {
        if (m_iSet >= 0 && m_iSet < m_pspawnset->m_approxy.C())
            m_pspawnset->m_approxy[m_iSet] = nullptr;
        CSpawnSet::Release(m_pspawnset);
    }
    m_pspawnset = pspawnset;
    m_iSet = pspawnset ? iSet : -1;
    if (!pspawnset)
        return;
    pspawnset->AddRef();
    while (pspawnset->m_approxy.C() <= iSet)
        pspawnset->m_approxy.Append(nullptr);
    pspawnset->m_approxy[iSet] = this;
}

bool CProxyFile::FIsAncestor(const CProxyFile *pproxy, const CProxyFile *pproxyAncestor)
{
    for (const CSpawnable *pspawn = pproxy; pspawn; pspawn = pspawn->m_pspawnOwner) {
        if (pspawn == pproxyAncestor)
            return true;
    }
    return false;
}

CProxyFile *CProxyFile::PRoot()
{
    CSpawnable *pspawn = this;
    while (pspawn->m_pspawnOwner && FIsProxyFile(pspawn->m_pspawnOwner))
        pspawn = pspawn->m_pspawnOwner;
    return static_cast<CProxyFile *>(pspawn);
}

bool CProxyFile::FIsMainObject(const CProxyFile *pproxy, const CLo *plo)
{
    if (!pproxy || !plo || !pproxy->FTransparent() || !pproxy->m_pspawnset)
        return false;
    const SSpawnNodeRecord *prec = pproxy->m_pspawnset->PNodeRecord(pproxy->m_iSet);
    const int iFirst = prec ? prec->m_iFirstObject : pproxy->m_iFirstObject;
    return plo->m_iGroupMember == iFirst;
}

void CProxyFile::UnspawnInstance(CProxyFile *pproxy)
{
    CSpawnSet *pset = pproxy ? pproxy->m_pspawnset : nullptr;
    if (!pset)
        return;
    CSpawnSet::DestroyObjects(pset);
}

CLo *CProxyFile::PRootObject() const
{
    return PGroupFirstChild(this);
}

CSpliceList *CProxyFile::PListRootObjects() const
{
    std::vector<CLo *> aplo(size_t(std::max(CollectGroupChildren(this, nullptr, 0), 0)));
    CollectGroupChildren(this, aplo.data(), int(aplo.size()));
    std::erase(aplo, nullptr);
    return PSpliceListNew(int(aplo.size()), aplo.data(), kVarkObject, CSpliceList::kModeOwned);
}

CSpliceList *CProxyFile::PListObjects() const
{
    CAry<CLo *> aryplo(MEMK_Ary);
    CollectObjects(this, &aryplo);
    return PSpliceListNew(aryplo.C(), aryplo.begin(), kVarkObject, CSpliceList::kModeOwned);
}

CLo *CProxyFile::PProxySite() const
{
    return PGroupOwnerObject(this);
}

void CProxyFile::CollectObjects(const CProxyFile *pproxy, CAry<CLo *> *paryplo)
{
    const CSpawnSet *pset = pproxy ? pproxy->m_pspawnset : nullptr;
    const SSpawnNodeRecord *prec = pset ? pset->PNodeRecord(pproxy->m_iSet) : nullptr;
    if (!prec || prec->m_iFirstObject < 0)
        return;
    for (int i = prec->m_iFirstObject; i < pset->m_aplo.C(); ++i) {
        const SSpawnRecord *precObject = pset->PObjectRecord(i);
        if (!precObject || precObject->m_iNode != pproxy->m_iSet)
            break;
        if (pset->m_aplo[i])
            paryplo->Append(pset->m_aplo[i]);
    }
}

bool FIsProxyFile(const CSpawnable *pspawn)
{
    return pspawn && pspawn->ClassId() == kcidProxyFile;
}

bool FIsTransparentOwner(const CSpawnable *pspawn)
{
    return FIsProxyFile(pspawn) && static_cast<const CProxyFile *>(pspawn)->FTransparent();
}

const CSpawnable *PEffectiveOwner(const CSpawnable *pspawn)
{
    while (pspawn && FIsTransparentOwner(pspawn))
        pspawn = pspawn->m_pspawnOwner;
    return pspawn;
}

void PNewProxyFileNode(SLoadable *pdata, CProxyFile **ppproxy, CSpawnable *pspawnParent,
                       const SSpawnNodeRecord *prec, const SSpawnContext *pctx)
{
    *ppproxy = nullptr;
    CBasic *pbasic = static_cast<CBasic *>(SClassRef::PCreate(pdata, pctx));
    if (!pbasic)
        return;
    if (pbasic->ClassId() != kcidProxyFile) {
        DeleteVirtualObject(pbasic);
        return;
    }
    CProxyFile *pproxy = static_cast<CProxyFile *>(pbasic);
    pproxy->SetDefinition(static_cast<SLoData *>(pdata));
    pproxy->SetOwner(pspawnParent);
    if (prec) {
        pproxy->m_nameid = prec->m_nameid;
        pproxy->m_iFirstObject = prec->m_iFirstObject;
        uint8_t grf = 0;
        for (int i = 0; i < 4; ++i)
            grf |= uint8_t((prec->m_abFlag[i] & 1) << i);
        pproxy->m_grfNode = grf;
        const uint8_t dParent =
            FIsProxyFile(pspawnParent) ? static_cast<const CProxyFile *>(pspawnParent)->m_bDepth : 0;
        pproxy->m_bDepth = uint8_t(dParent + prec->m_dDepth);
    }
    ++pproxy->refcount;
    *ppproxy = pproxy;
}
