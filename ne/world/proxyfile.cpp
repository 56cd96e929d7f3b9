#include "ne/world/proxyfile.h"

#include "ne/world/spawnset.h"
#include "ne/world/worldmgr.h"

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

void UnlinkName(CProxyFile *pproxy)
{
    SProxyFileList *plist = g_worldmgr.PProxyFileNameBucket(pproxy->m_nameid);
    if (pproxy->m_pproxyPrev)
        pproxy->m_pproxyPrev->m_pproxyNext = pproxy->m_pproxyNext;
    else
        plist->m_pproxyFirst = pproxy->m_pproxyNext;
    if (pproxy->m_pproxyNext)
        pproxy->m_pproxyNext->m_pproxyPrev = pproxy->m_pproxyPrev;
    else
        plist->m_pproxyLast = pproxy->m_pproxyPrev;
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
    if (m_nameid != ~0ull)
        UnlinkName(this);
    m_nameid = nameid;
    if (nameid == ~0ull)
        return;
    SProxyFileList *plist = g_worldmgr.PProxyFileNameBucket(nameid);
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
