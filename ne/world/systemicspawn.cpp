#include "ne/world/systemicmgr.h"

#include "ne/character/hero.h"
#include "ne/character/step.h"
#include "ne/core/frameclock.h"
#include "ne/core/random.h"
#include "ne/environ/timeofday.h"
#include "ne/file/packset.h"
#include "ne/mission/herodestination.h"
#include "ne/mission/taskgraph.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/nav/pathmgr.h"
#include "ne/nav/scoringengine.h"
#include "ne/nav/scoringfunctionset.h"
#include "ne/nav/systemicbinding.h"
#include "ne/object/lodata.h"
#include "ne/object/lolist.h"
#include "ne/object/so.h"
#include "ne/object/sysencrejectvolume.h"
#include "ne/script/splicecallback.h"
#include "ne/world/gamemode.h"
#include "ne/camera/view.h"
#include "ne/world/proxyfile.h"
#include "ne/world/roadnetwork.h"
#include "ne/world/proxysite.h"
#include "ne/world/spawnrequest.h"
#include "ne/world/spawnset.h"
#include "ne/world/spawnsetdef.h"
#include "ne/world/worldmgr.h"

#include <algorithm>
#include <cmath>

namespace {

// Spot-search term ids.
constexpr int32_t ktermHero = 0;
constexpr int32_t ktermHeroHeading = 78;
constexpr int32_t ktermRejectVolumes = 32;
constexpr int32_t ktermInstances = 33;
constexpr int32_t ktermBox = 7;

constexpr int32_t kabilitySystemics = 250;
constexpr int kcResultSpot = 16;
constexpr float kdzSearchBox = 100000.0f;
constexpr float kdistHeroHeadingMin = 50.0f;
constexpr float kradiusPickSearch = 2000.0f;   // reject volumes and destinations around a spawn
constexpr float kdistDestinationNoVolume = 5000.0f;
constexpr float kdistSpawnPointMatch = 1.0f;
constexpr int32_t kgrfSiteProjectable = 0x7007fc0; // site kinds whose spawns may move onto the mesh
constexpr int32_t kgrfKindDestinationCheck = 0xc9999;
constexpr int32_t kkindDestinationSystemic = 43; // destinations that keep systemic encounters away
constexpr int32_t kcallbackSystemicSpawned = 188;
constexpr float kspeedRoadHeadingMin = 100.0f;
constexpr float kangRoadFan = 0.5f;          // radians either side of the heading
constexpr float kdistRoadAhead = 15000.0f;
constexpr float kdistRoadSegment = 2000.0f;  // road keys this near the segment ahead are searched
constexpr float kdistRoadNearest = 10000.0f;
constexpr int kwalkkRoadCast = 1;

int32_t TickNow()
{
    return g_frameclock.m_aclk[CLOCKK_Game].m_tick;
}

double UniformUnit()
{
    return double(IsaacGlobal().NextU32()) * (1.0 / 4294967296.0);
}

float Dist3(const SVec4 &a, const SVec4 &b)
{
    return Length(WithW(a - b, 0.0f));
}

float DistToSphere(const SVec4 &pos, const SVec4 &sphere)
{
    return std::max(0.0f, Dist3(pos, sphere) - sphere.w);
}

SVec4 PosOf(const SXform &xform)
{
    return WithW(xform.row[3], 1.0f);
}

// Whether the warp's process runs: the world has a current process of priority 0.
bool FWarpRunning()
{
    return g_worldmgr.PLiveWarp() != nullptr;
}

CXo *PXoHero()
{
    return PXo(g_pHero);
}

// The pool's scoring set is a scoring definition that searches can be made from.
bool FSearchable(const SSystemicPool &pool)
{
    return pool.m_pbasicScoring && FClassIdIsA(pool.m_pbasicScoring->ClassId(), kcidScoringFunctionSet);
}

// The added reject volumes whose masks meet the kinds and that reach into the sphere.
std::vector<CSysencRejectVolume *> RejectVolumesNear(const SVec4 &sphere, int32_t grfKind, bool fAllBits)
{
    std::vector<CSysencRejectVolume *> apvolume;
    LoTypeList::Walk(g_worldmgr.PObjectListOfType(kcidSysencRejectVolume), [&](CLo *plo) {
        auto *pvolume = static_cast<CSysencRejectVolume *>(plo);
        const bool fMatch = fAllBits ? (pvolume->m_grfReject & grfKind) == grfKind : (pvolume->m_grfReject & grfKind) != 0;
        if (pvolume->FAdded() && fMatch && pvolume->FIntersects(sphere))
            apvolume.push_back(pvolume);
    });
    return apvolume;
}

const CProxyFile *PProxyOf(const CBasic *pbasic)
{
    return static_cast<const CProxyFile *>(pbasic);
}

// The proxy site's definition entry at the frame, in the site's chain; owned by the site owner's
// proxy-file node when it has one.
void SpawnAtSite(CProxySite *psite, const SXform &xform, CLo *ploOwner)
{
    const SProxySiteData *pdata = psite->PData();
    if (!pdata)
        return;
    SPackNamedEntry *pentry = PPackEntryFind(&g_packset, pdata->m_ppackOwner, uint64_t(pdata->m_hashEntry));
    if (!pentry)
        return;
    CSpawnable *pspawnOwner = ploOwner ? ploOwner->m_pspawnOwner : nullptr;
    CProxyFile *pproxyOwner = FIsProxyFile(pspawnOwner) ? static_cast<CProxyFile *>(pspawnOwner) : nullptr;
    PSpawnFromSpawnSet(PSpawnSetDefOfEntry(pentry), uint64_t(pdata->m_hashEntry), pdata->m_bSpawnFlags, 0, psite,
                       nullptr, psite, pproxyOwner, nullptr, -1, &xform, nullptr);
}

} // namespace

// --- Rules -------------------------------------------------------------------------------------

bool SSystemicEntry::FRulesPass(const SVec4 &pos, const SSystemicSiteSlot &slot, int32_t *preason) const
{
    const auto fail = [preason](int32_t reason) {
        if (preason)
            *preason = reason;
        return false;
    };
    if (m_iTimeOfDayRule >= 0 && size_t(m_iTimeOfDayRule) < slot.m_agrfTimeOfDay.size() &&
        !g_timeofday.FInPeriods(uint32_t(slot.m_agrfTimeOfDay[size_t(m_iTimeOfDayRule)]), INT32_MIN, INT32_MAX))
        return fail(SYSSPAWNREASON_TimeOfDay);
    for (int i = 0; i < m_cTaskRule; ++i) {
        const int16_t iRule = m_aiTaskRule[i];
        if (iRule < 0 || size_t(iRule) >= slot.m_ataskrule.size())
            continue;
        const SSystemicTaskRule &rule = slot.m_ataskrule[size_t(iRule)];
        STaskPath path;
        for (int iName = 0; iName < rule.m_cPath; ++iName)
            path.FAppend(rule.m_ahashPath[iName]);
        const int state = g_taskgraphmgr.RunStateByPath(path);
        const int32_t tgts = state < 0 ? -1 : (state & 0xf);
        if ((tgts == rule.m_tgts) != rule.m_fMustEqual)
            return fail(SYSSPAWNREASON_Task);
    }
    // No crier keeps rumours yet, so the crier system has none at all and a rumour rule fails.
    if (m_iRumorRule >= 0)
        return fail(SYSSPAWNREASON_Rumor);
    // No region volumes are kept yet, so no region contains the position.
    (void)pos;
    if (m_iLocationRule >= 0)
        return fail(SYSSPAWNREASON_Location);
    return true;
}

// --- Choosing ----------------------------------------------------------------------------------

const SSystemicEntry *CSystemicManager::PickEntry(SSystemicPool &pool, int32_t iSite, int32_t grfRoad,
                                                  const SXform &xform)
{
    if (iSite < 0 || iSite >= kcSystemicSiteSlot)
        return nullptr;
    const SVec4 pos = PosOf(xform);
    const SVec4 sphere = WithW(pos, kradiusPickSearch);
    const std::vector<CSysencRejectVolume *> apvolume = RejectVolumesNear(sphere, pool.m_grfProxyKind, false);
    int32_t grfRejected = 0;
    for (const CSysencRejectVolume *pvolume : apvolume)
        grfRejected |= pvolume->m_grfReject;
    const bool fDestination = (pool.m_grfProxyKind & kgrfKindDestinationCheck) &&
                              FHeroDestinationNear(sphere, kkindDestinationSystemic, kradiusPickSearch + kdistDestinationNoVolume);
    const SSystemicSiteSlot &slot = pool.m_aslot[iSite];
    struct SCandidate
    {
        const SSystemicEntry *pentry;
        double sum;
    };
    std::vector<SCandidate> acandidate;
    double sum = 0.0;
    for (const SSystemicEntry &entry : slot.m_aentry) {
        const SSystemicProxyConfig *pconfig = PFindProxyConfig(entry.m_hashProxy);
        if (!pconfig || !pconfig->m_pbasicSite)
            continue;
        CLo *psite = static_cast<CLo *>(pconfig->m_pbasicSite);
        const CProxySite *pproxysite = PProxySite(psite);
        if (pproxysite && pproxysite->FCanSpawn() && pproxysite->m_chainSet.m_psetFirst)
            continue; // its instance is out already
        if (!(grfRoad & pconfig->m_grfRoad))
            continue;
        const bool fCooling = FSystemicCooldownRunning(entry.m_hashProxy);
        if (fCooling)
            continue;
        if (pconfig->m_fCountsTowardThresholds && CStep::CLiving() >= SUPPRESS_NEW_SYSTEMICS_NPC_THRESHOLD)
            continue;
        if (psite->ClassId() == kcidSystemicProxySite) {
            const STaskNode *pnode = psite->m_pdata ? g_taskgraphmgr.PTaskNodeByName(psite->m_pdata->m_nameid) : nullptr;
            if (!pnode || pnode->GetPhase(&g_taskgraphmgr) != 1)
                continue;
        }
        if (pconfig->m_sysenck >= 0 && (int32_t(1u << (uint32_t(pconfig->m_sysenck) & 31)) & grfRejected))
            continue;
        if (fDestination || !entry.FRulesPass(pos, slot, nullptr))
            continue;
        double weight = entry.m_weight;
        if (pool.m_kind != SYSSPAWNK_Resource && pool.m_cRecent > 0) {
            for (int k = pool.m_cRecent; k >= 1; --k) {
                if (pool.m_ahashRecent[(pool.m_iRecentHead + k - 1) % kcSystemicRecent] == int64_t(entry.m_hashProxy)) {
                    weight *= 0.5 - 0.4 * (double(k) / double(pool.m_cRecent));
                    break;
                }
            }
        }
        if (weight > 0.0) {
            sum += weight;
            acandidate.push_back({&entry, sum});
        }
    }
    if (!(sum > 0.0))
        return nullptr;
    const double u = UniformUnit() * sum;
    for (const SCandidate &candidate : acandidate) {
        if (candidate.sum >= u)
            return candidate.pentry;
    }
    return acandidate.back().pentry;
}

CLo *CSystemicManager::ChooseSpawn(SSystemicPool &pool, int32_t iSite, int32_t grfRoad, SXform &xform,
                                   const std::vector<SSystemicPendingSpawn> *papending, int32_t *preason)
{
    const auto fail = [preason](int32_t reason) -> CLo * {
        if (preason)
            *preason = reason;
        return nullptr;
    };
    const SSystemicEntry *pentry = PickEntry(pool, iSite, grfRoad, xform);
    if (!pentry)
        return fail(SYSSPAWNREASON_NoEntry);
    const SSystemicProxyConfig *pconfig = PFindProxyConfig(pentry->m_hashProxy);
    if (!pconfig || !pconfig->m_pbasicSite)
        return fail(SYSSPAWNREASON_NoProxy);
    CLo *psite = static_cast<CLo *>(pconfig->m_pbasicSite);
    SVec4 pos = PosOf(xform);
    if (g_pathmanager.FIsPosOnMesh(pos)) {
        const int32_t sectk = g_pathmanager.SectionKindAt(pos);
        const int32_t grfAllowed = CPathManager::GetGridConstant(pconfig->m_fStrictNav ? 0 : 1);
        if (!(uint32_t(grfAllowed) >> (uint32_t(sectk) & 31) & 1)) {
            if (!(uint32_t(kgrfSiteProjectable) >> (uint32_t(iSite) & 31) & 1))
                return fail(SYSSPAWNREASON_ForbiddenSection);
            SVec4 posProjected;
            if (!g_pathmanager.ProjectToMesh(pos, grfAllowed, &posProjected, nullptr))
                return fail(SYSSPAWNREASON_ForbiddenSection);
            pos = posProjected;
            xform.row[3] = WithW(pos, 1.0f);
        }
    } else if (!papending) {
        return fail(SYSSPAWNREASON_OffMesh);
    }
    if (pool.m_iPoolGroup >= 0 && size_t(pool.m_iPoolGroup) < m_apoolgroup.size()) {
        const SSystemicPoolGroup &group = m_apoolgroup[size_t(pool.m_iPoolGroup)];
        for (const SSystemicPoolGroup::SItem &item : group.m_aitem) {
            if (item.m_iPool < 0 || size_t(item.m_iPool) >= m_apool.size())
                continue;
            const SSystemicPool &poolMember = *m_apool[size_t(item.m_iPool)];
            for (int32_t iInstance : poolMember.m_aiActive) {
                if (DistToSphere(pos, poolMember.m_ainstance[size_t(iInstance)].m_sphere) < group.m_distSpacing)
                    return fail(SYSSPAWNREASON_GroupSpacing);
            }
        }
    }
    if (pentry->m_distSpacing > 0.0f || pool.m_distSpacing > 0.0f) {
        const auto spacing = [&](float dist, const CBasic *pbasicProxy) -> int32_t {
            if (dist < pool.m_distSpacing)
                return SYSSPAWNREASON_PoolSpacing;
            if (pbasicProxy == psite && dist < pentry->m_distSpacing)
                return SYSSPAWNREASON_ProxySpacing;
            return SYSSPAWNREASON_None;
        };
        for (int32_t iInstance : pool.m_aiActive) {
            const SSystemicInstance &instance = pool.m_ainstance[size_t(iInstance)];
            const CLo *ploOwner = instance.m_pbasicObject ? PGroupOwnerObject(PProxyOf(instance.m_pbasicObject)) : nullptr;
            if (const int32_t reason = spacing(DistToSphere(pos, instance.m_sphere), ploOwner))
                return fail(reason);
        }
        if (papending) {
            for (const SSystemicPendingSpawn &pending : *papending) {
                if (!pending.m_pbasicSite)
                    continue;
                if (const int32_t reason = spacing(Dist3(pos, PosOf(pending.m_xform)), pending.m_pbasicSite))
                    return fail(reason);
            }
        }
    }
    pool.PushRecent(int64_t(pentry->m_hashProxy));
    if (preason)
        *preason = SYSSPAWNREASON_None;
    return psite;
}

CBasic *SSystemicPool::SpawnInstance(const SXform &xform, CLo *psite, int32_t kind, CLo *ploSite, int32_t iSpawnPoint)
{
    CXo *pxoSite = PXo(psite);
    if (!pxoSite)
        return nullptr;
    SXform xformSite = xform;
    for (int i = 0; i < 3; ++i)
        xformSite.row[i] = WithW(xformSite.row[i], 0.0f);
    xformSite.row[3] = WithW(xformSite.row[3], 1.0f);
    pxoSite->SetWorldMatrix(xformSite);
    CProxyFile *pproxy = PResolveObjectRef(psite, 0);
    if (!pproxy)
        return nullptr;
    auto it = std::find_if(m_ainstance.begin(), m_ainstance.end(),
                           [](const SSystemicInstance &instance) { return !instance.m_pbasicObject; });
    if (it == m_ainstance.end()) {
        // A turn stops before its spawn when the pool is full, so this is never reached by it.
        CProxyFile::UnspawnInstance(pproxy);
        return nullptr;
    }
    const uint64_t hashProxy = psite->m_pdata ? psite->m_pdata->m_nameid : ~0ull;
    it->Init(int64_t(hashProxy), pproxy, ploSite, iSpawnPoint, kind);
    m_aiActive.push_back(int32_t(it - m_ainstance.begin()));
    if (CLo *ploChild = PGroupFirstChild(pproxy)) {
        const void *apvArg[] = {ploSite};
        RunSpliceCallback(ploChild, kcallbackSystemicSpawned, 2, apvArg);
    }
    return pproxy;
}

// --- The search --------------------------------------------------------------------------------

void CSystemicManager::AddExclusionTerms(const SSystemicPool &pool, CLo *ploHero, const SXform &xform, float radius,
                                         CScoringEngine *pengine, SVec4 *pposMin, SVec4 *pposMax)
{
    using SVariable = CScoringEngine::SVariable;
    const SVec4 pos = PosOf(xform);
    *pposMin = WithW(pos - SVec4{radius, radius, radius + kdzSearchBox, 0.0f}, 1.0f);
    *pposMax = WithW(pos + SVec4{radius, radius, radius + kdzSearchBox, 0.0f}, 1.0f);
    if (ploHero) {
        pengine->SetVariable(SVariable::InitXo(ktermHero, ploHero, 0.0f));
        const CXo *pxoHero = PXo(ploHero);
        const int32_t cid = ploHero->ClassId();
        if (pxoHero && FClassIdIsA(cid, kcidSo)) {
            const SVec4 vecCentre = pxoHero->GetVelCenterWorld();
            const SVec4 vecFlat = {vecCentre.x, vecCentre.y, 0.0f, 0.0f};
            if (LengthXY(vecFlat) >= kdistHeroHeadingMin) {
                SXform xformHeading;
                SXform::FromForwardZUp(xformHeading, vecFlat);
                xformHeading.row[3] = pos;
                pengine->SetVariable(SVariable::InitMat(ktermHeroHeading, xformHeading, 0.0f));
            }
        }
    } else {
        pengine->SetVariable(SVariable::InitMat(ktermHero, xform, 0.0f));
    }
    const std::vector<CSysencRejectVolume *> apvolume = RejectVolumesNear(WithW(pos, radius), pool.m_grfProxyKind, true);
    if (!apvolume.empty()) {
        std::vector<CBasic *> apbasic(apvolume.begin(), apvolume.end());
        pengine->SetVariable(SVariable::InitXoList(ktermRejectVolumes, apbasic.data(), int(apbasic.size()), 0.0f));
    }
    if (!pool.m_fNoExclusion) {
        std::vector<SVec4> asphere;
        asphere.reserve(1024);
        for (const std::unique_ptr<SSystemicPool> &ppool : m_apool) {
            if (ppool->m_kind == SYSSPAWNK_Resource || ppool->m_fNoExclusion)
                continue;
            const float spacing = ppool.get() == &pool && ppool->m_distSpacing > 0.0f &&
                                          ppool->m_distSpacing > SYSTEMIC_MIN_SPACING
                                      ? ppool->m_distSpacing
                                      : SYSTEMIC_MIN_SPACING;
            for (int32_t iInstance : ppool->m_aiActive) {
                const SVec4 &sphere = ppool->m_ainstance[size_t(iInstance)].m_sphere;
                asphere.push_back(WithW(sphere, std::max(sphere.w, spacing)));
            }
        }
        if (!asphere.empty())
            pengine->SetVariable(SVariable::InitSphereList(ktermInstances, asphere.data(), int(asphere.size()), 0.0f));
    }
    const SVec4 aposBox[2] = {*pposMin, *pposMax};
    pengine->SetVariable(SVariable::InitBoxList(ktermBox, aposBox, 1, 0.0f));
}

CScoringEngine *CSystemicManager::PNewSearch(const SSystemicPool &pool, const CXo *pxoHero, SVec4 *pposMin,
                                             SVec4 *pposMax)
{
    CScoringEngine *pengine =
        PScoringEngineNew(static_cast<CScoringFunctionSet *>(static_cast<CLo *>(pool.m_pbasicScoring)));
    DropObjectRef(reinterpret_cast<CBasic **>(&m_pengine));
    if (!pengine)
        return nullptr;
    TakeObjectRef(reinterpret_cast<CBasic **>(&m_pengine), pengine);
    SXform xformHero;
    pxoHero->GetMatWorld(xformHero);
    AddExclusionTerms(pool, g_pHero, xformHero, pool.m_radiusSearch, pengine, pposMin, pposMax);
    return pengine;
}

void CSystemicManager::StartRoadSearch()
{
    const CRoadNetwork *pnetwork = PCurrentRoadNetwork();
    SSystemicPool *ppool = PCurrentPool();
    CXo *pxoHero = PXoHero();
    if (!pnetwork || !ppool || !pxoHero || !FSearchable(*ppool))
        return;
    // Ahead of the hero: the way it moves, else the way the view looks.
    SVec4 vecHeading = pxoHero->GetVelCenterWorld();
    if (!(Length(WithW(vecHeading, 0.0f)) > kspeedRoadHeadingMin)) {
        vecHeading = g_vecXAxis;
        if (const CView *pview = g_worldmgr.PCurrentView()) {
            SXform xformView;
            pview->GetWorldMatrix(xformView);
            vecHeading = xformView.row[0];
        }
    }
    const float angle = std::atan2(vecHeading.y, vecHeading.x);
    const SVec4 posHero = pxoHero->GetPosWorld();
    const SVec4 posA = posHero + SVec4{std::cos(angle - kangRoadFan), std::sin(angle - kangRoadFan), 0, 0} * kdistRoadAhead;
    const SVec4 posB = posHero + SVec4{std::cos(angle + kangRoadFan), std::sin(angle + kangRoadFan), 0, 0} * kdistRoadAhead;
    std::vector<SVec4> apos;
    apos.reserve(1024);
    pnetwork->CollectRoadKeysNearSegment(posA, posB, kdistRoadSegment, &apos);
    if (apos.empty())
        return;
    for (SVec4 &pos : apos) {
        SVec4 posHit;
        if (g_pathmanager.FRaycastMesh(pos, kwalkkRoadCast, &posHit))
            pos = posHit;
    }
    SVec4 posMin, posMax;
    CScoringEngine *pengine = PNewSearch(*ppool, pxoHero, &posMin, &posMax);
    if (!pengine)
        return;
    pengine->RequestPositions(apos.data(), int(apos.size()), kcResultSpot, FWarpRunning() ? 0 : 1);
}

void CSystemicManager::BeginBubbleSearch()
{
    SSystemicPool *ppool = PCurrentPool();
    CXo *pxoHero = PXoHero();
    if (!ppool || !pxoHero || !FSearchable(*ppool))
        return;
    SVec4 posMin, posMax;
    CScoringEngine *pengine = PNewSearch(*ppool, pxoHero, &posMin, &posMax);
    if (!pengine)
        return;
    pengine->RequestSiteSlots(posMin, posMax, ppool->m_grfSite, kcResultSpot, FWarpRunning() ? 0 : 1);
}

void CSystemicManager::TakeSearchResult(int32_t stateOld)
{
    DropObjectRef(&m_pbasicSiteSpawn);
    m_iSpawnPoint = -1;
    m_iSite = -1;
    m_grfRoad = stateOld == SYSMGRSTATE_BubbleSearch ? 7 : 0;
    const CScoringEngine *pengine = m_pengine;
    const CScoringEngine::SResult *pbest = pengine && pengine->m_state == CScoringEngine::kstateSucceeded ? pengine->PBest() : nullptr;
    if (!pbest)
        return;
    SXform::FromYawPitch(m_xformSpawn, pbest->m_heading, 0.0f);
    m_xformSpawn.row[3] = PosOf(pbest->m_xform);
    if (stateOld == SYSMGRSTATE_RoadSearch) {
        // On a road the encounter faces along it, one way or the other.
        SVec4 posRoad, dirRoad;
        int32_t roadk = -1;
        const CRoadNetwork *pnetwork = PCurrentRoadNetwork();
        if (pnetwork && pnetwork->FNearestRoadPoint(PosOf(pbest->m_xform), kdistRoadNearest, kgrfRoadAll, &posRoad,
                                                    &dirRoad, &roadk)) {
            if (IsaacGlobal().NextU32() & 1)
                dirRoad = -dirRoad;
            const SVec4 dirFlat = {dirRoad.x, dirRoad.y, 0.0f, 0.0f};
            if (LengthXY(dirFlat) > 0.0f) {
                SXform xformRoad;
                SXform::FromForwardZUp(xformRoad, Normalize(dirFlat));
                for (int i = 0; i < 3; ++i)
                    m_xformSpawn.row[i] = xformRoad.row[i];
            }
            m_grfRoad = int32_t(1u << (uint32_t(roadk) & 31));
        }
    }
    m_iSite = pbest->m_slotType >= 0 ? pbest->m_slotType : 0;
    if (pbest->m_slotType < 0)
        return;
    CBasic *pbasicSite = pengine->PCandidateObject(pbest->m_iSource);
    TakeObjectRef(&m_pbasicSiteSpawn, pbasicSite);
    const CSo *pso = pbasicSite && FClassIdIsA(pbasicSite->ClassId(), kcidSo) ? static_cast<const CSo *>(static_cast<CLo *>(pbasicSite)) : nullptr;
    const CSystemicBinding *pbinding = pso ? pso->m_pSystemic : nullptr;
    if (!pbinding)
        return;
    // The spot's position in the site's own space names the spawn point it stands on.
    const SVec4 posLocal = CXo::TransformPosBetween(nullptr, pso, PosOf(pbest->m_xform));
    for (int i = 0; i < pbinding->m_pdef->m_cspawnpoint; ++i) {
        const SSystemicSpawnPoint &point = pbinding->m_pdef->m_aspawnpoint[i];
        if (Dist3(SVec4{point.m_x, point.m_y, point.m_z, 1.0f}, posLocal) <= kdistSpawnPointMatch) {
            m_iSpawnPoint = i;
            break;
        }
    }
}

void CSystemicManager::SpawnChosen()
{
    SSystemicPool *ppool = PCurrentPool();
    if (!ppool)
        return;
    int32_t reason = SYSSPAWNREASON_None;
    CLo *psite = ChooseSpawn(*ppool, m_iSite, m_grfRoad, m_xformSpawn, nullptr, &reason);
    const SSystemicProxyConfig *pconfig =
        psite && psite->m_pdata ? PFindProxyConfig(psite->m_pdata->m_nameid) : nullptr;
    if (pconfig)
        ppool->SpawnInstance(m_xformSpawn, psite, pconfig->m_sysenck, static_cast<CLo *>(m_pbasicSiteSpawn), m_iSpawnPoint);
}

void CSystemicManager::DropSearch(int32_t stateOld, int32_t state)
{
    const auto fKeeps = [](int32_t s) {
        return s == SYSMGRSTATE_Idle || s == SYSMGRSTATE_BubbleSearch || s == SYSMGRSTATE_Spawn;
    };
    if (!fKeeps(stateOld) || fKeeps(state) || !m_pengine)
        return;
    if (!m_pengine->FPoll())
        m_pengine->Advance();
    DropObjectRef(reinterpret_cast<CBasic **>(&m_pengine));
}

bool CSystemicManager::FHeroOnLoadedSection()
{
    const CXo *pxoHero = PXoHero();
    return pxoHero && g_pathmanager.PSectionFromHandle(g_pathmanager.FindSectionAtPos(pxoHero->GetPosWorld()));
}

void CSystemicManager::SpawnAllNow()
{
    if (!g_pHero || FIsSagewindMode())
        return;
    if (!(g_pfnFHeroHasAbility && g_pfnFHeroHasAbility(kabilitySystemics)) || FIsNewGamePlusMode()) {
        SetState(SYSMGRSTATE_Disabled);
        return;
    }
    if (m_state == SYSMGRSTATE_Disabled)
        SetState(SYSMGRSTATE_Idle);
    m_iPoolCurrent = -1;
    m_iPoolPrevious = -1;
    for (int32_t iPool; (iPool = PickNextPool()) != -1;) {
        m_iPoolCurrent = iPool;
        Step();
        m_iPoolCurrent = m_iPoolPrevious;
    }
}

// --- Site visits -------------------------------------------------------------------------------

SSystemicPendingSpawn::SSystemicPendingSpawn(const SXform &xform, CLo *psite) : m_xform(xform)
{
    TakeObjectRef(&m_pbasicSite, psite);
}

SSystemicPendingSpawn::SSystemicPendingSpawn(SSystemicPendingSpawn &&pending) noexcept : m_xform(pending.m_xform)
{
    TakeObjectRef(&m_pbasicSite, pending.m_pbasicSite);
    DropObjectRef(&pending.m_pbasicSite);
}

SSystemicPendingSpawn &SSystemicPendingSpawn::operator=(SSystemicPendingSpawn &&pending) noexcept
{
    if (this != &pending) {
        m_xform = pending.m_xform;
        DropObjectRef(&m_pbasicSite);
        TakeObjectRef(&m_pbasicSite, pending.m_pbasicSite);
        DropObjectRef(&pending.m_pbasicSite);
    }
    return *this;
}

SSystemicPendingSpawn::~SSystemicPendingSpawn()
{
    DropObjectRef(&m_pbasicSite);
}

SSystemicSiteVisit::~SSystemicSiteVisit()
{
    DropObjectRef(&m_pbasicOwner);
}

namespace {

const CSystemicBinding *PBindingOf(const CBasic *pbasic)
{
    if (!pbasic || !FClassIdIsA(pbasic->ClassId(), kcidSo))
        return nullptr;
    return static_cast<const CSo *>(static_cast<const CLo *>(pbasic))->m_pSystemic;
}

} // namespace

void CSystemicManager::QueueSiteVisit(CSystemicBinding *pbinding)
{
    if (FIsSagewindMode() || !pbinding || !pbinding->m_pso || pbinding->m_pdef->m_cvisitpoint <= 0)
        return;
    auto pvisit = std::make_unique<SSystemicSiteVisit>();
    TakeObjectRef(&pvisit->m_pbasicOwner, pbinding->m_pso);
    pvisit->m_tickWait = TickNow();
    m_avisit.push_back(std::move(pvisit));
}

void CSystemicManager::ForgetSiteVisit(const CBasic *pbasicOwner)
{
    for (size_t i = 0; i < m_avisit.size(); ++i) {
        if (m_avisit[i]->m_pbasicOwner == pbasicOwner) {
            m_avisit[i] = std::move(m_avisit.back());
            m_avisit.pop_back();
            return;
        }
    }
}

void CSystemicManager::UpdateSiteVisits()
{
    for (size_t i = m_avisit.size(); i-- > 0;) {
        SSystemicSiteVisit &visit = *m_avisit[i];
        if (!visit.m_pbasicOwner)
            visit.m_state = 4;
        for (int32_t stateBefore = -1; stateBefore != visit.m_state;) {
            stateBefore = visit.m_state;
            switch (visit.m_state) {
            case 0:
                visit.m_state = 1;
                visit.ChooseSpawns(this);
                break;
            case 1:
                if (visit.m_apending.empty()) {
                    visit.m_state = 4;
                } else {
                    visit.m_state = 2;
                    visit.SpawnPending();
                }
                break;
            case 2:
                if (visit.m_apending.empty()) {
                    visit.m_state = 4;
                } else {
                    visit.m_state = 3;
                    visit.m_tickWait = int32_t(std::floor(double(TickNow()) + (0.3 + 0.1 * UniformUnit()) * 1440.0));
                }
                break;
            case 3:
                if (TickNow() >= visit.m_tickWait) {
                    visit.m_state = 2;
                    visit.SpawnPending();
                }
                break;
            default:
                break;
            }
        }
        if (visit.m_state == 4) {
            m_avisit[i] = std::move(m_avisit.back());
            m_avisit.pop_back();
        }
    }
}

void SSystemicSiteVisit::ChooseSpawns(CSystemicManager *pmgr)
{
    const CSystemicBinding *pbinding = PBindingOf(m_pbasicOwner);
    if (!pbinding)
        return;
    const SSystemicDef &def = *pbinding->m_pdef;
    std::vector<int32_t> aiPoint;
    for (int32_t i = 0; i < def.m_cvisitpoint; ++i)
        aiPoint.push_back(i);
    SXform xformOwner;
    pbinding->GetOwnerMatrix(xformOwner);
    for (const std::unique_ptr<SSystemicPool> &ppool : pmgr->m_apool) {
        if (ppool->m_kind != SYSSPAWNK_Resource)
            continue;
        for (size_t j = aiPoint.size(); j-- > 0;) {
            const SSystemicVisitPoint &point = def.m_avisitpoint[aiPoint[j]];
            const uint32_t bit = uint32_t(point.m_sitek) & 31;
            if (point.m_sitek < 0 || point.m_sitek >= kcSystemicSiteSlot || !(uint32_t(ppool->m_grfSite) >> bit & 1))
                continue;
            const float phase = pmgr->m_phaseRandom + point.m_phase;
            if (!(phase - std::floor(phase) <= ppool->m_aslot[bit].m_probability))
                continue;
            SXform xformLocal, xform;
            SXform::FromYawPitch(xformLocal, point.m_yaw, 0.0f);
            xformLocal.row[3] = SVec4{point.m_x, point.m_y, point.m_z, 1.0f};
            SXform::MultiplyAffine(xform, xformLocal, xformOwner);
            CLo *psite = pmgr->ChooseSpawn(*ppool, point.m_sitek, 7, xform, &m_apending, nullptr);
            if (!psite)
                continue;
            m_apending.emplace_back(xform, psite);
            aiPoint[j] = aiPoint.back();
            aiPoint.pop_back();
        }
    }
}

void SSystemicSiteVisit::SpawnPending()
{
    for (size_t i = m_apending.size(); i-- > 0;) {
        SSystemicPendingSpawn &pending = m_apending[i];
        const SVec4 pos = PosOf(pending.m_xform);
        if (pending.m_pbasicSite && !g_pathmanager.FIsPosOnMesh(pos))
            continue; // waits for its block
        if (CProxySite *psite = PProxySite(static_cast<CLo *>(pending.m_pbasicSite))) {
            const int32_t sectk = g_pathmanager.SectionKindAt(pos);
            if (uint32_t(CPathManager::GetGridConstant(1)) >> (uint32_t(sectk) & 31) & 1)
                SpawnAtSite(psite, pending.m_xform, static_cast<CLo *>(m_pbasicOwner));
        }
        m_apending[i] = std::move(m_apending.back());
        m_apending.pop_back();
    }
}
