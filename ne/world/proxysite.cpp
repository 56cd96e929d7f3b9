#include "ne/world/proxysite.h"

#include "ne/camera/view.h"
#include "ne/character/hero.h"
#include "ne/core/frameclock.h"
#include "ne/file/packset.h"
#include "ne/math/xform.h"
#include "ne/object/netrole.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/splicelist.h"
#include "ne/world/proxyfile.h"
#include "ne/world/spawnaction.h"
#include "ne/world/spawnsetchain.h"
#include "ne/world/spawnsetdef.h"
#include "ne/world/systemicmgr.h"
#include "ne/world/worldmgr.h"
#include "ne/world/worldtimer.h"

#include <algorithm>
#include <vector>

extern const uint32_t g_cbCProxySiteBase = sizeof(CProxySiteBase);
QM_DEFINE_OBJECT_FACTORY(CProxySite)
QM_DEFINE_OBJECT_FACTORY(CProxySiteExternal)
QM_DEFINE_OBJECT_FACTORY(CProxySiteEditor)
QM_DEFINE_OBJECT_FACTORY(CTaskProxySite)
QM_DEFINE_OBJECT_FACTORY(CSystemicProxySite)
QM_DEFINE_OBJECT_FACTORY(CHeroSite)
extern const uint32_t g_cbSProxySiteBaseData = sizeof(SProxySiteBaseData);
extern const uint32_t g_cbSProxySiteData = sizeof(SProxySiteData);
extern const uint32_t g_cbSProxySiteExternalData = sizeof(SProxySiteData);
extern const uint32_t g_cbSProxySiteEditorData = sizeof(SProxySiteData);
extern const uint32_t g_cbSTaskProxySiteData = sizeof(SProxySiteData);
extern const uint32_t g_cbSSystemicProxySiteData = sizeof(SProxySiteData);
extern const uint32_t g_cbSHeroSiteData = sizeof(SHeroSiteData);

#define QM_SITE_DATA_FACTORY(Name, Type, cid)                                                                \
    void *PvCreate##Name(void *)                                                                             \
    {                                                                                                        \
        return PvCreateData<Type>(cid);                                                                      \
    }                                                                                                        \
    void Destroy##Name(void *pv)                                                                             \
    {                                                                                                        \
        DestroyData<Type>(pv);                                                                               \
    }
QM_SITE_DATA_FACTORY(SProxySiteData, SProxySiteData, 931)
QM_SITE_DATA_FACTORY(SProxySiteExternalData, SProxySiteData, 932)
QM_SITE_DATA_FACTORY(SProxySiteEditorData, SProxySiteData, 933)
QM_SITE_DATA_FACTORY(STaskProxySiteData, SProxySiteData, 934)
QM_SITE_DATA_FACTORY(SSystemicProxySiteData, SProxySiteData, 935)
QM_SITE_DATA_FACTORY(SHeroSiteData, SHeroSiteData, 936)
#undef QM_SITE_DATA_FACTORY

namespace {

constexpr int32_t kclkGame = 0;

bool FInRange(int32_t cid, int32_t cidFirst, int32_t cidLast)
{
    return cid >= cidFirst && cid <= cidLast;
}

// The distance-activated sites: weak slots registered in each site's back-pointer set. The
// vector never reallocates under a registration: it moves the registrations when it grows.
std::vector<CBasic *> &DistanceSites()
{
    static std::vector<CBasic *> s_apsite;
    return s_apsite;
}

void JoinDistanceList(CProxySiteBase *psite)
{
    std::vector<CBasic *> &apsite = DistanceSites();
    if (apsite.size() == apsite.capacity()) {
        std::vector<CBasic *> apsiteNew;
        apsiteNew.reserve(std::max<size_t>(8, apsite.size() * 2));
        for (CBasic *&pbasic : apsite) {
            apsiteNew.push_back(pbasic);
            if (pbasic)
                pbasic->referrers.Replace(&pbasic, &apsiteNew.back());
        }
        apsite.swap(apsiteNew);
    }
    apsite.push_back(nullptr);
    TakeObjectRef(&apsite.back(), psite);
}

// Fires once on the game clock and unspawns the site's sets when the site still lives.
struct SSiteUnspawnTimer final : SWorldTimer
{
    void Fire() override
    {
        if (m_psite)
            CProxySiteBase::UnspawnAll(static_cast<CProxySiteBase *>(m_psite));
    }
    ~SSiteUnspawnTimer() override { DropObjectRef(&m_psite); }
    CBasic *m_psite = nullptr; // weak
};

} // namespace

int CDistanceSites()
{
    return int(DistanceSites().size());
}

CProxySiteBase *PDistanceSite(int i)
{
    return static_cast<CProxySiteBase *>(DistanceSites()[size_t(i)]);
}

SSpawnSetChain *PSiteSetChain(CLo *psite)
{
    if (!psite || !FInRange(psite->ClassId(), kcidProxySiteBase, kcidHeroSite))
        return nullptr;
    return &static_cast<CProxySiteBase *>(psite)->m_chainSet;
}

CProxySite *PProxySite(CLo *plo)
{
    if (!plo || !FInRange(plo->ClassId(), kcidProxySite, kcidSystemicProxySite))
        return nullptr;
    return static_cast<CProxySite *>(plo);
}

bool FSiteRegistersSets(const CLo *psite)
{
    const CProxySite *pprxs = PProxySite(const_cast<CLo *>(psite));
    return pprxs && pprxs->SpawnMode() == kspawnmodeOnSpawn;
}

CProxySiteBase::~CProxySiteBase()
{
    while (CSpawnSet *pset = m_chainSet.m_psetFirst)
        pset->UnlinkFromSite();
}

CProxyFile *CProxySiteBase::PFirstNode() const
{
    const CSpawnSet *pset = m_chainSet.m_psetFirst;
    if (!FCanSpawn() || !pset || pset->m_approxy.FEmpty())
        return nullptr;
    return pset->m_approxy[0];
}

CSpawnSet *CProxySiteBase::SpawnInstance(const uint8_t *)
{
    return nullptr;
}

void CProxySiteBase::OnSpawnSet(CSpawnSet *pset)
{
    const SProxySiteBaseData *pdata = PSiteData();
    if (pdata && !pset->m_approxy.FEmpty() && pset->m_approxy[0])
        RunSpawnActions(pset, pdata->m_aaction, pdata->m_caction, pset->m_approxy[0]->m_pspawnOwner);
}

void CSo::ReleaseAllSpawned(CLo *psite)
{
    SSpawnSetChain *pchain = PSiteSetChain(psite);
    while (pchain && pchain->m_psetFirst)
        CSpawnSet::DestroyObjects(pchain->m_psetFirst);
}

namespace {

// The entry a proxy site's definition names, the site's hook and its owner node.
struct SSiteEntry
{
    const SProxySiteData *pdata = nullptr;
    const SSpawnSetDef *pdef = nullptr;
    CProxySite *psite = nullptr;
    CProxyFile *pproxyOwner = nullptr;
};

bool FSiteEntry(CLo *plo, SSiteEntry *pentry)
{
    pentry->psite = PProxySite(plo);
    if (!pentry->psite)
        return false;
    pentry->pdata = pentry->psite->PData();
    if (!pentry->pdata)
        return false;
    pentry->pdef = PSpawnSetDefOfEntry(
        PPackEntryFind(&g_packset, pentry->pdata->m_ppackOwner, uint64_t(pentry->pdata->m_hashEntry)));
    pentry->pproxyOwner =
        FIsProxyFile(plo->m_pspawnOwner) ? static_cast<CProxyFile *>(plo->m_pspawnOwner) : nullptr;
    return pentry->pdef != nullptr;
}

} // namespace

CSpawnSet *CSo::PSpawnSetFromDefinition(CLo *plo, CLo *ploParent, int32_t value, const SXform *pxf,
                                        const void *pvSpawnerDef)
{
    SSiteEntry entry;
    if (!FSiteEntry(plo, &entry))
        return nullptr;
    return PSpawnFromSpawnSet(entry.pdef, uint64_t(entry.pdata->m_hashEntry), entry.pdata->m_bSpawnFlags, 0,
                              entry.psite, pvSpawnerDef, plo, entry.pproxyOwner, ploParent, value, pxf,
                              nullptr);
}

CSpawnSet *CSo::PSpawnSetAt(CLo *plo, const SXform *pxf, CProxyFile *pproxyOwner)
{
    SSiteEntry entry;
    if (!FSiteEntry(plo, &entry))
        return nullptr;
    return PSpawnFromSpawnSet(entry.pdef, uint64_t(entry.pdata->m_hashEntry), entry.pdata->m_bSpawnFlags, 0,
                              entry.psite, entry.pdata, plo, pproxyOwner, nullptr, -1, pxf, nullptr);
}

void CProxySiteBase::UnspawnAll(CProxySiteBase *psite)
{
    SpawnSetSiteChain::CIter iter(&psite->m_chainSet);
    while (CSpawnSet *pset = iter.PNext())
        CSpawnSet::UnspawnObjects(pset);
}

void CProxySiteBase::CollectSets(CProxySiteBase *psite, CAry<CSpawnSet *> *parypset)
{
    for (CSpawnSet *pset = psite->m_chainSet.m_psetFirst; pset; pset = pset->m_psetSiteNext)
        parypset->Append(pset);
}

CSpawnSet *CProxySiteBase::PFirstSet(CProxySiteBase *psite)
{
    return psite->FCanSpawn() ? psite->m_chainSet.m_psetFirst : nullptr;
}

CSpliceList *CProxySiteBase::PListCurrentInstances() const
{
    int cSet = 0;
    for (const CSpawnSet *pset = m_chainSet.m_psetFirst; pset; pset = pset->m_psetSiteNext)
        ++cSet;
    CAry<CProxyFile *> arypproxy(MEMK_Ary);
    arypproxy.Reserve(3 * cSet);
    for (const CSpawnSet *pset = m_chainSet.m_psetFirst; pset; pset = pset->m_psetSiteNext)
        pset->CollectRootNodes(&arypproxy);
    return PSpliceListNew(arypproxy.C(), arypproxy.begin(), kVarkObject, CSpliceList::kModeOwned);
}

void CProxySiteBase::LeaveDistanceList(CProxySiteBase *psite)
{
    std::vector<CBasic *> &apsite = DistanceSites();
    for (size_t i = 0; i < apsite.size(); ++i) {
        if (apsite[i] != psite)
            continue;
        DropObjectRef(&apsite[i]);
        for (size_t j = i + 1; j < apsite.size(); ++j) {
            apsite[j - 1] = apsite[j];
            if (apsite[j - 1])
                apsite[j - 1]->referrers.Replace(&apsite[j], &apsite[j - 1]);
        }
        apsite.pop_back();
        break;
    }
    SSiteUnspawnTimer *ptimer = new SSiteUnspawnTimer;
    TakeObjectRef(&ptimer->m_psite, psite);
    InitWorldTimer(ptimer, g_frameclock.m_aclk[kclkGame].m_tick, kclkGame);
}

bool CProxySite::FCanSpawn() const
{
    const int8_t mode = SpawnMode();
    return mode == kspawnmodeOnSpawn || mode == kspawnmodeOnRequest || mode == kspawnmodeDistance;
}

CSpawnSet *CProxySite::SpawnInstance(const uint8_t *pbOptions)
{
    if (FCanSpawn() && m_chainSet.m_psetFirst)
        return nullptr;
    const SProxySiteData *pdata = PData();
    if (!pdata)
        return nullptr;
    return SpawnFromDefinition(pdata->m_hashEntry, pdata->m_bSpawnFlags, 0, pbOptions);
}

CSpawnSet *CProxySite::SpawnFromDefinition(int64_t hashEntry, uint8_t bFlags, uint32_t grfExtra,
                                           const uint8_t *pbOptions)
{
    const SProxySiteData *pdata = PData();
    SPackNamedEntry *pentry =
        PPackEntryFind(&g_packset, pdata ? pdata->m_ppackOwner : nullptr, uint64_t(hashEntry));
    if (!pentry)
        return nullptr;
    SXform xf;
    GetMatLocal(xf);
    if (pdata) {
        const SVec4 &off = pdata->m_vecSpawnOffset;
        xf.row[3] = xf.row[3] + xf.row[0] * off.x + xf.row[1] * off.y + xf.row[2] * off.z;
    }
    CProxyFile *pproxyOwner =
        FIsProxyFile(m_pspawnOwner) ? static_cast<CProxyFile *>(m_pspawnOwner) : nullptr;
    return PSpawnFromSpawnSet(PSpawnSetDefOfEntry(pentry), uint64_t(hashEntry), bFlags, grfExtra, this,
                              nullptr, this, pproxyOwner, m_pParent, m_iParentBone, &xf, pbOptions);
}

bool CProxySite::FHasSiteFlag(int bit) const
{
    const SProxySiteData *pdata = PData();
    return pdata && bit >= 0 && bit < 8 && (pdata->m_grfSite >> bit) & 1;
}

bool CProxySite::FMatchesAction(const CLo *plo, const SSpawnAction &action)
{
    if (!plo || !FClassIdIsA(plo->ClassId(), action.m_cid))
        return false;
    for (int i = 0; i < action.m_ctag; ++i) {
        if (!plo->FSpliceEnvHasTag(uint64_t(action.m_atag[i])))
            return false;
    }
    return true;
}

bool CProxySite::FIsSpawnable() const
{
    const SProxySiteData *pdata = PData();
    return pdata && PPackEntryFind(&g_packset, pdata->m_ppackOwner, uint64_t(pdata->m_hashEntry));
}

CLo *CProxySite::PSingleRootObject() const
{
    const CSpawnSet *pset = m_chainSet.m_psetFirst;
    return FCanSpawn() && pset ? pset->PRootObject() : nullptr;
}

void CProxySite::OnSpawnSet(CSpawnSet *pset)
{
    ApplySpawnFlavor(pset, m_hashFlavor);
    CProxySiteBase::OnSpawnSet(pset);
}

void CProxySite::PostSpawn()
{
    CProxySiteBase::PostSpawn();
    if (SpawnMode() == kspawnmodeOnSpawn)
        SpawnInstance(nullptr);
}

void CProxySite::ApplyStateChange(int kind, int arg)
{
    CProxySiteBase::ApplyStateChange(kind, arg);
    if (SpawnMode() != kspawnmodeOnSpawn)
        return;
    for (CSpawnSet *pset = m_chainSet.m_psetFirst; pset; pset = pset->m_psetSiteNext) {
        for (int i = 0; i < pset->m_aplo.C(); ++i) {
            CLo *plo = pset->m_aplo[i];
            if (plo && !plo->m_pParent)
                plo->ApplyStateChange(kind, arg);
        }
    }
}

void CProxySite::OnAdd()
{
    CProxySiteBase::OnAdd();
    if (SpawnMode() == kspawnmodeDistance)
        JoinDistanceList(this);
}

void CSystemicProxySite::OnAdd()
{
    CTaskProxySite::OnAdd();
    if (CSystemicManager *psystemicmgr = PActiveSystemicManager())
        psystemicmgr->SetProxyObject(this);
}

void CProxySite::OnRemove()
{
    CProxySiteBase::OnRemove();
    if (SpawnMode() == kspawnmodeDistance)
        LeaveDistanceList(this);
}

void CWorldManager::UpdateProxySites()
{
    const CView *pview = PCurrentView();
    if (!pview)
        return;
    SVec4 posRef;
    if (g_pHero && FIsSo(g_pHero))
        posRef = static_cast<CSo *>(g_pHero)->GetPosWorld();
    else
        posRef = pview->GetPos();
    std::vector<CBasic *> &apsite = DistanceSites();
    for (size_t i = 0; i < apsite.size(); ++i) {
        CProxySite *psite = static_cast<CProxySite *>(apsite[i]);
        if (!psite || !FNetRoleHasAuthority(psite->GetNetRole()))
            continue;
        const float flR = psite->PData() ? psite->PData()->m_flActivation : 0.0f;
        const SVec4 d = psite->GetPosWorld() - posRef;
        const float flD2 = d.x * d.x + d.y * d.y + d.z * d.z;
        if (flD2 < flR * flR) {
            if (!psite->m_chainSet.m_psetFirst)
                psite->SpawnInstance(nullptr);
        } else {
            const float flKeep = std::max(flR + kflSiteKeepBand, 0.0f);
            if (flD2 > flKeep * flKeep)
                CProxySiteBase::UnspawnAll(psite);
        }
    }
}

CLo *PResolveProxySite(CLo *plo)
{
    if (!plo || plo->ClassId() < kcidProxySite || plo->ClassId() > kcidSystemicProxySite)
        return plo;
    // The first node may be missing (its record had no data) while later root nodes keep the set.
    const CSpawnSet *pset = static_cast<CProxySite *>(plo)->m_chainSet.m_psetFirst;
    const CProxyFile *pproxy = pset && !pset->m_approxy.FEmpty() ? pset->m_approxy[0] : nullptr;
    return pproxy ? pproxy->PRootObject() : nullptr;
}
