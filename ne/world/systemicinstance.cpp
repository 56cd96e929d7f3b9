#include "ne/world/systemicmgr.h"

#include "ne/camera/view.h"
#include "ne/character/hero.h"
#include "ne/character/step.h"
#include "ne/core/frameclock.h"
#include "ne/mission/herodestination.h"
#include "ne/mission/taskgraph.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/nav/systemicbinding.h"
#include "ne/object/encounter.h"
#include "ne/object/lodata.h"
#include "ne/object/lolist.h"
#include "ne/object/so.h"
#include "ne/object/sysencrejectvolume.h"
#include "ne/story/rostercomponent.h"
#include "ne/world/proxyfile.h"
#include "ne/world/roster.h"
#include "ne/world/spawnset.h"
#include "ne/world/worldmgr.h"
#include "ne/world/worldquery.h"
#include "ne/reflect/classrec.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kgrfqUnderObject = QUERYF_Anywhere | QUERYF_ExactOwner;
constexpr float kradiusInstanceMin = 500.0f;
constexpr int32_t kdtickYoungInstance = 8640; // six seconds: never released for distance before
constexpr float kdistNoticed = 1500.0f;       // unnoticed -> noticed, noticed -> approached
constexpr float kdistEngaged = 500.0f;        // approached -> engaged
constexpr float kdistUnspawnView = 5000.0f;   // too many characters: scrammed this far from the view
constexpr float kradiusRejectSearch = 15000.0f; // reject volumes around the view that a turn considers
constexpr int32_t kgrfKindGuideAnimal = 0x20000;
constexpr int32_t kgrfKindDestinationCollect = 0xc9999; // pools whose turns look at hero destinations
constexpr int32_t kgrfKindDestinationScram = 0xe9999;   // instances that hero destinations scram
constexpr int32_t kkindDestinationSystemic = 43;
constexpr float kdistDestinationNoVolume = 5000.0f;
constexpr int32_t kSystemicScramMoveTrait = 5; // the move trait of members that leave a scrammed instance

int32_t TickNow()
{
    return g_frameclock.m_aclk[CLOCKK_Game].m_tick;
}

float Dist3(const SVec4 &a, const SVec4 &b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Zero inside the sphere.
float DistToSphere(const SVec4 &pos, const SVec4 &sphere)
{
    return std::max(0.0f, Dist3(pos, sphere) - sphere.w);
}

const CProxyFile *PProxy(const CBasic *pbasic)
{
    return static_cast<const CProxyFile *>(pbasic);
}

// The systemic binding of a site object, or null.
CSystemicBinding *PBindingOfSite(CBasic *pbasic)
{
    if (!pbasic || !FClassIdIsA(pbasic->ClassId(), kcidSo))
        return nullptr;
    return static_cast<CSo *>(static_cast<CLo *>(pbasic))->m_pSystemic;
}

// The roster components among the objects of the set that spawned the node.
std::vector<CRosterComponent *> RosterComponentsOf(const CBasic *pbasicObject)
{
    std::vector<CRosterComponent *> apcomp;
    const CSpawnSet *pset = pbasicObject ? PProxy(pbasicObject)->m_pspawnset : nullptr;
    if (!pset)
        return apcomp;
    for (CLo *plo : pset->m_aplo) {
        if (plo && FClassIdIsA(plo->ClassId(), kcidRosterComponent))
            apcomp.push_back(static_cast<CRosterComponent *>(plo));
    }
    return apcomp;
}

} // namespace

void SSystemicInstance::Init(int64_t hashProxy, CBasic *pbasicObject, CLo *ploSite, int32_t iSpawnPoint, int32_t kind)
{
    // A reused record lets the previous instance's references and spawn point go.
    FreeSpawnPoint();
    DropObjectRef(&m_pbasicObject);
    DropObjectRef(&m_pbasicChild);
    DropObjectRef(&m_pbasicSite);
    m_hashProxy = hashProxy;
    TakeObjectRef(&m_pbasicObject, pbasicObject);
    TakeObjectRef(&m_pbasicSite, ploSite);
    const CProxyFile *pproxy = PProxy(pbasicObject);
    const CXo *pxoOwner = pproxy ? PXo(PGroupOwnerObject(pproxy)) : nullptr;
    const SVec4 posOwner = pxoOwner ? pxoOwner->GetPosWorld() : SVec4{};
    m_sphere = {posOwner.x, posOwner.y, posOwner.z, kradiusInstanceMin};
    m_iSpawnPoint = iSpawnPoint;
    m_tickSpawn = TickNow();
    m_tickEngagement = m_tickSpawn;
    m_scramState = -1;
    m_grfKind = 0;
    m_engagement = 0;
    m_cAware = 0;
    if (CLo *ploChild = pproxy ? PGroupFirstChild(pproxy) : nullptr; PXo(ploChild))
        TakeObjectRef(&m_pbasicChild, ploChild);
    // Its encounters take the proxy's kind and give the instance its kinds.
    CAry<CLo *> aploEncounter(MEMK_Object);
    if (pproxy) {
        auto *pspawn = static_cast<CSpawnable *>(const_cast<CProxyFile *>(pproxy));
        g_worldmgr.QueryObjectsByClass(kgrfqUnderObject, kcidEncounter, nullptr, pspawn, &aploEncounter);
    }
    for (CLo *plo : aploEncounter) {
        static_cast<CEncounter *>(plo)->m_sysenck = kind;
        if (!m_pbasicChild)
            TakeObjectRef(&m_pbasicChild, plo);
        m_grfKind |= int32_t(1u << (uint32_t(kind) & 31)) & ~kgrfKindGuideAnimal;
    }
    UpdateBounds();
    if (CSystemicBinding *pbinding = PBindingOfSite(m_pbasicSite); pbinding && iSpawnPoint != -1)
        pbinding->m_aiSpawnPointUsed.Append(iSpawnPoint);
    m_scramState = 0;
}

void SSystemicInstance::FreeSpawnPoint()
{
    CSystemicBinding *pbinding = PBindingOfSite(m_pbasicSite);
    if (pbinding && m_iSpawnPoint != -1) {
        for (int i = 0; i < pbinding->m_aiSpawnPointUsed.C(); ++i) {
            if (pbinding->m_aiSpawnPointUsed[i] == m_iSpawnPoint) {
                pbinding->m_aiSpawnPointUsed.RemoveAt(i);
                break;
            }
        }
    }
    m_iSpawnPoint = -1;
}

std::vector<CStep *> SSystemicInstance::Characters() const
{
    std::vector<CStep *> apstep;
    if (!m_pbasicObject)
        return apstep;
    CAry<CLo *> aploRoster(MEMK_Object);
    auto *pspawn = static_cast<CSpawnable *>(const_cast<CProxyFile *>(PProxy(m_pbasicObject)));
    g_worldmgr.QueryObjectsByClass(kgrfqUnderObject, kcidRoster, nullptr, pspawn, &aploRoster);
    for (CLo *plo : aploRoster) {
        const CRoster *proster = static_cast<const CRoster *>(plo);
        for (int i = 0; i < proster->CSlot(); ++i) {
            if (CStep *pstep = proster->PMember(i))
                apstep.push_back(pstep);
        }
    }
    return apstep;
}

void SSystemicInstance::UpdateBounds()
{
    const std::vector<CStep *> apstep = Characters();
    std::vector<SVec4> apos;
    for (const CStep *pstep : apstep) {
        if (pstep->FAdded() && pstep->m_deathState == 0)
            apos.push_back(pstep->GetPosWorld());
    }
    if (!apos.empty()) {
        SVec4 posMin = apos[0], posMax = apos[0];
        for (const SVec4 &pos : apos) {
            posMin = {std::min(posMin.x, pos.x), std::min(posMin.y, pos.y), std::min(posMin.z, pos.z), 0};
            posMax = {std::max(posMax.x, pos.x), std::max(posMax.y, pos.y), std::max(posMax.z, pos.z), 0};
        }
        const SVec4 posCentre = {(posMin.x + posMax.x) * 0.5f, (posMin.y + posMax.y) * 0.5f,
                                 (posMin.z + posMax.z) * 0.5f, 0};
        float radius = 0.0f;
        for (const SVec4 &pos : apos)
            radius = std::max(radius, Dist3(pos, posCentre));
        m_sphere = {posCentre.x, posCentre.y, posCentre.z, std::max(radius, kradiusInstanceMin)};
    } else if (const CXo *pxoChild = PXo(static_cast<CLo *>(m_pbasicChild))) {
        const SVec4 pos = pxoChild->GetPosWorld();
        m_sphere = {pos.x, pos.y, pos.z, m_sphere.w};
    }
    if (m_scramState == 0)
        UpdateEngagement(apstep);
}

void SSystemicInstance::UpdateEngagement(const std::vector<CStep *> &apstep)
{
    // Kinds whose characters meet the hero as buddies: their engagement follows them, not the
    // view. Characters keep no awareness or targets yet, so none counts as aware of the hero or
    // raises the level by looking at it; the mark alone holds the view's levels back.
    constexpr int32_t kgrfKindBuddies = 0x9998;
    bool fMarkAllied = false;
    if (m_grfKind & kgrfKindBuddies) {
        for (const CStep *pstep : apstep)
            fMarkAllied = fMarkAllied || pstep->FIsHeroBuddy();
    }
    m_cAware = 0;
    if (m_engagement > 2 || (fMarkAllied && m_engagement > 0))
        return;
    const CView *pview = g_worldmgr.PCurrentView();
    if (!pview)
        return;
    const float d = DistToSphere(pview->GetPos(), m_sphere);
    for (;;) {
        int32_t level = m_engagement;
        if (level == 0 && d <= kdistNoticed)
            level = 1;
        else if (level == 1 && d <= kdistNoticed && !fMarkAllied)
            level = 2;
        else if (level == 2 && d <= kdistEngaged && !fMarkAllied)
            level = 3;
        if (level == m_engagement)
            break;
        m_engagement = level;
        m_tickEngagement = TickNow();
    }
}

bool SSystemicInstance::FHeroAtLeast(float dist) const
{
    const CXo *pxoHero = PXo(g_pHero);
    return !pxoHero || DistToSphere(pxoHero->GetPosWorld(), m_sphere) >= dist;
}

bool SSystemicInstance::FRejectedBy(const CSysencRejectVolume *pvolume) const
{
    return pvolume->FAdded() && (pvolume->m_grfReject & m_grfKind) && static_cast<const CBasic *>(pvolume->m_pspawnOwner) != m_pbasicObject &&
           pvolume->FIntersects(m_sphere);
}

void SSystemicInstance::Update(CSystemicManager *pmgr, const std::vector<CSysencRejectVolume *> &apvolumeReject,
                               const std::vector<CHeroDestination *> &apdest, int32_t iPool, int32_t iInstance)
{
    UpdateBounds();
    for (int32_t stateBefore = -2; stateBefore != m_scramState;) {
        stateBefore = m_scramState;
        if (m_scramState == 0) {
            if (m_cAware < 1 && FHeroAtLeast(pmgr->SCRAM_MIN_DISTANCE)) {
                for (const CSysencRejectVolume *pvolume : apvolumeReject) {
                    if (m_scramState == 0 && FRejectedBy(pvolume))
                        Scram(0, iPool, iInstance);
                }
            }
            if (m_scramState != 0)
                continue;
            // Hero destinations keep the kinds that would get in the hero's way clear of them.
            if ((m_grfKind & kgrfKindDestinationScram) && m_pbasicObject) {
                for (const CHeroDestination *pdest : apdest) {
                    if (m_scramState != 0 || !pdest->FAdded() || !pdest->FInCurrentWorld() ||
                        static_cast<const CBasic *>(pdest->m_pspawnOwner) == m_pbasicObject)
                        continue;
                    const CVolume *pvolume = pdest->PVolume();
                    if (pvolume ? pvolume->FIntersects(m_sphere)
                                : DistToSphere(pdest->GetPosWorld(), m_sphere) < kdistDestinationNoVolume)
                        Scram(0, iPool, iInstance);
                }
            }
            if (m_scramState != 0)
                continue;
            const SSystemicProxyConfig *pconfig = pmgr->PFindProxyConfig(uint64_t(m_hashProxy));
            const CView *pview = g_worldmgr.PCurrentView();
            if (CStep::CLiving() >= pmgr->UNSPAWN_SYSTEMICS_NPC_THRESHOLD && pconfig &&
                pconfig->m_fCountsTowardThresholds && pview && Dist3(pview->GetPos(), m_sphere) >= kdistUnspawnView)
                Scram(0, iPool, iInstance);
        } else if (m_scramState == 1) {
            // Without a view nobody watches them walk away.
            const std::vector<CRosterComponent *> apcomp = RosterComponentsOf(m_pbasicObject);
            const bool fBusy = std::any_of(apcomp.begin(), apcomp.end(), [](CRosterComponent *pcomp) { return pcomp->FBusy(); });
            if (!g_worldmgr.PCurrentView() || !fBusy)
                m_scramState = 2;
        }
    }
}

void SSystemicInstance::Scram(int32_t, int32_t, int32_t)
{
    if (m_scramState == 2)
        return;
    const CSystemicManager *pmgr = PActiveSystemicManager();
    const SSystemicProxyConfig *pconfig = pmgr ? pmgr->PFindProxyConfig(uint64_t(m_hashProxy)) : nullptr;
    if (!pconfig || pconfig->m_fLeaveOnScram)
        SetScramState(1);
    else
        m_scramState = 2;
}

void SSystemicInstance::SetScramState(int32_t state)
{
    if (state == m_scramState)
        return;
    m_scramState = state;
    if (state != 1)
        return;
    // Leaving: the set's roster components send their members off by the scram rule.
    for (CRosterComponent *pcomp : RosterComponentsOf(m_pbasicObject))
        pcomp->OrderScram(kSystemicScramMoveTrait, -1);
}

namespace {

// Task types (bit n for type n) of the missions whose reject volumes the properties look at.
constexpr uint64_t kgrfTaskTypeBuddy = 0x1feff;   // 0..7 and 9..16
constexpr uint64_t kgrfTaskTypeJournal = 0x9fffd; // 0, 2..16 and 19

// The hero stands in an added reject volume whose task slot names a live task object of one of
// the types.
bool FHeroInsideMissionRejectVolume(uint64_t grfTaskType)
{
    const CXo *pxoHero = PXo(g_pHero);
    if (!pxoHero)
        return false;
    const SVec4 posHero = pxoHero->GetPosWorld();
    const CTaskGraphMgr *ptaskgraph = PTaskGraphMgr();
    bool fInside = false;
    LoTypeList::Walk(g_worldmgr.PObjectListOfType(kcidSysencRejectVolume), [&](CLo *plo) {
        if (fInside || !plo->FAdded() || !static_cast<CSysencRejectVolume *>(plo)->FContainsPoint(posHero))
            return;
        const int16_t iinst = plo->m_iFirstTask;
        const STaskNode *pnode = ptaskgraph->PTaskObject(iinst) ? ptaskgraph->PTaskNodeOfInstance(iinst) : nullptr;
        fInside = pnode && pnode->m_nodek < 64 && (grfTaskType >> pnode->m_nodek & 1);
    });
    return fInside;
}

} // namespace

bool CSystemicManager::FIsHeroInsideBuddyMissionRejectVolume() const
{
    return FHeroInsideMissionRejectVolume(kgrfTaskTypeBuddy);
}

bool CSystemicManager::FIsHeroInsideJournalMissionRejectVolume() const
{
    return FHeroInsideMissionRejectVolume(kgrfTaskTypeJournal);
}

void SSystemicPool::UpdateInstances(CSystemicManager *pmgr, int32_t iPool)
{
    const CXo *pxoHero = PXo(g_pHero);
    const int32_t tickNow = TickNow();
    std::vector<CSysencRejectVolume *> apvolumeReject;
    std::vector<CHeroDestination *> apdest;
    if (const CView *pview = g_worldmgr.PCurrentView()) {
        const SVec4 posView = pview->GetPos();
        const SVec4 sphereView = {posView.x, posView.y, posView.z, kradiusRejectSearch};
        LoTypeList::Walk(g_worldmgr.PObjectListOfType(kcidSysencRejectVolume), [&](CLo *plo) {
            auto *pvolume = static_cast<CSysencRejectVolume *>(plo);
            if ((pvolume->m_grfReject & m_grfProxyKind) && pvolume->FIntersects(sphereView))
                apvolumeReject.push_back(pvolume);
        });
        if (m_grfProxyKind & kgrfKindDestinationCollect) {
            apdest = HeroDestinationsNear(sphereView, kkindDestinationSystemic, kradiusRejectSearch + kdistDestinationNoVolume);
            if (pxoHero)
                std::erase_if(apdest, [&](const CHeroDestination *pdest) {
                    return !pdest->FDistanceTo(pxoHero->GetPosWorld(), kradiusRejectSearch);
                });
        }
    }
    for (int i = int(m_aiActive.size()) - 1; i >= 0; --i) {
        const int32_t iInstance = m_aiActive[size_t(i)];
        SSystemicInstance &instance = m_ainstance[size_t(iInstance)];
        const auto drop = [&] {
            m_aiActive[size_t(i)] = m_aiActive.back();
            m_aiActive.pop_back();
        };
        if (!instance.m_pbasicObject) {
            drop(); // it vanished: nothing to release
            continue;
        }
        if (!instance.m_pbasicChild) {
            instance.Release();
            drop();
            continue;
        }
        instance.Update(pmgr, apvolumeReject, apdest, iPool, iInstance);
        const bool fGone = instance.m_scramState == 2;
        const bool fFar = tickNow >= instance.m_tickSpawn + kdtickYoungInstance && pxoHero &&
                          DistToSphere(pxoHero->GetPosWorld(), instance.m_sphere) >= m_radiusSearch;
        if (fGone || fFar) {
            instance.Release();
            drop();
        }
    }
}
