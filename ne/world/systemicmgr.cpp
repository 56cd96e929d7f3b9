#include "ne/world/systemicmgr.h"

#include "ne/character/hero.h"
#include "ne/core/frameclock.h"
#include "ne/core/random.h"
#include "ne/object/lodata.h"
#include "ne/object/lolist.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/signalargs.h"
#include "ne/object/so.h"
#include "ne/object/sysencrejectvolume.h"
#include "ne/nav/scoringengine.h"
#include "ne/nav/systemicbinding.h"
#include "ne/world/gamemode.h"
#include "ne/world/proxyfile.h"
#include "ne/world/proxysite.h"
#include "ne/world/worldmgr.h"
#include "ne/world/worldquery.h"

#include <algorithm>
#include <cmath>

QM_DEFINE_OBJECT_FACTORY(CSystemicManager)

namespace {

constexpr uint32_t kgrfqProxySite = QUERYF_Anywhere | QUERYF_OwnedBy;

CSystemicManager *g_psystemicmgrActive = nullptr;
std::vector<SSystemicCooldown> g_acooldown;

constexpr int32_t kabilitySystemics = 250; // the hero may meet systemic encounters

int32_t TickNow()
{
    return g_frameclock.m_aclk[CLOCKK_Game].m_tick;
}

// now + seconds x 1440, rounded half up and kept inside 32 bits.
int32_t TickAfter(double sec)
{
    const double tick = double(TickNow()) + sec * 1440.0 + 0.5;
    return int32_t(std::clamp(std::floor(tick), double(INT32_MIN), double(INT32_MAX)));
}

bool FHeroMeetsSystemics()
{
    return g_pHero && g_pfnFHeroHasAbility && g_pfnFHeroHasAbility(kabilitySystemics);
}

bool FIsProxySite(const CLo *plo)
{
    return plo && FClassIdIsA(plo->ClassId(), kcidProxySite);
}

} // namespace

CSystemicManager *PActiveSystemicManager()
{
    return g_psystemicmgrActive;
}

const std::vector<SSystemicCooldown> &SystemicCooldowns()
{
    return g_acooldown;
}

void ClearSystemicCooldowns()
{
    g_acooldown.clear();
}

bool FSystemicCooldownRunning(uint64_t hashProxy)
{
    const int32_t tickNow = TickNow();
    for (size_t i = g_acooldown.size(); i-- > 0;) {
        SSystemicCooldown &cooldown = g_acooldown[i];
        if (cooldown.m_tickStart > tickNow)
            cooldown.m_tickEnd = tickNow + (cooldown.m_tickEnd - cooldown.m_tickStart);
        cooldown.m_tickStart = tickNow;
        if (double(cooldown.m_tickEnd - tickNow) / 1440.0 > 0.0) {
            if (cooldown.m_hashProxy == hashProxy)
                return true;
        } else {
            g_acooldown[i] = g_acooldown.back();
            g_acooldown.pop_back();
        }
    }
    return false;
}

CBasic *CSystemicManager::CStageClient::POwner()
{
    return m_pmgr;
}

SSystemicProxyConfig::~SSystemicProxyConfig()
{
    DropObjectRef(&m_pbasicSite);
}

SSystemicInstance::~SSystemicInstance()
{
    FreeSpawnPoint();
    DropObjectRef(&m_pbasicObject);
    DropObjectRef(&m_pbasicChild);
    DropObjectRef(&m_pbasicSite);
}

void SSystemicInstance::Release()
{
    m_scramState = -1;
    if (CBasic *pbasic = m_pbasicObject) {
        DropObjectRef(&m_pbasicObject);
        CProxyFile::UnspawnInstance(static_cast<CProxyFile *>(pbasic));
    }
    if (m_engagement != 2 && m_engagement != 3 && m_engagement != 5)
        return;
    if (const CSystemicManager *pmgr = PActiveSystemicManager())
        pmgr->StartCooldown(pmgr->PFindProxyConfig(uint64_t(m_hashProxy)));
}

SSystemicPool::~SSystemicPool()
{
    DropObjectRef(&m_pbasicScoring);
}

void SSystemicPool::PushRecent(int64_t hashProxy)
{
    m_iRecentHead = (m_iRecentHead + kcSystemicRecent - 1) % kcSystemicRecent;
    m_cRecent = std::min(m_cRecent + 1, kcSystemicRecent);
    m_ahashRecent[m_iRecentHead] = hashProxy;
}

bool SSystemicTaskRule::operator==(const SSystemicTaskRule &rule) const
{
    return m_tgts == rule.m_tgts && m_fMustEqual == rule.m_fMustEqual && m_cPath == rule.m_cPath &&
           std::equal(m_ahashPath, m_ahashPath + m_cPath, rule.m_ahashPath);
}

CSystemicManager::~CSystemicManager()
{
    if (g_psystemicmgrActive == this)
        g_psystemicmgrActive = nullptr;
    DropObjectRef(reinterpret_cast<CBasic **>(&m_pengine));
    DropObjectRef(&m_pbasicSiteSpawn);
    for (SSystemicProxyConfig *pconfig : m_apconfig)
        delete pconfig;
    for (SProxyGroup *pgroup : m_apgroup)
        delete pgroup;
}

float CSystemicManager::DrawPhase()
{
    const float phase = float(double(IsaacGlobal().NextU32()) * (1.0 / 4294967296.0));
    return phase < 1.0f ? phase : std::nextafter(1.0f, 0.0f);
}

void CSystemicManager::OnAdd()
{
    CLo::OnAdd();
    g_psystemicmgrActive = this;
    // Pool groups find their pools by name; the first pool of a name joins.
    for (size_t iGroup = 0; iGroup < m_apoolgroup.size(); ++iGroup) {
        for (SSystemicPoolGroup::SItem &item : m_apoolgroup[iGroup].m_aitem) {
            for (size_t iPool = 0; iPool < m_apool.size(); ++iPool) {
                if (m_apool[iPool]->m_hashName == item.m_hashPool) {
                    m_apool[iPool]->m_iPoolGroup = int32_t(iGroup);
                    item.m_iPool = int32_t(iPool);
                    break;
                }
            }
        }
    }
    // The kinds of the configured proxies each pool may spawn at the sites that take part.
    for (const std::unique_ptr<SSystemicPool> &ppool : m_apool) {
        ppool->m_grfProxyKind = 0;
        for (const SSystemicSiteSlot &slot : ppool->m_aslot) {
            if (!(slot.m_probability > 0.0f))
                continue;
            for (const SSystemicEntry &entry : slot.m_aentry) {
                if (const SSystemicProxyConfig *pconfig = PFindProxyConfig(entry.m_hashProxy))
                    ppool->m_grfProxyKind |= pconfig->m_sysenck == -1 ? 0 : int32_t(1u << (pconfig->m_sysenck & 31));
            }
        }
    }
    LoTypeList::Walk(g_worldmgr.PObjectListOfType(kcidSystemicProxySite), [this](CLo *plo) {
        if (plo->FAdded())
            SetProxyObject(plo);
    });
    for (CSystemicBinding *pbinding = CSystemicBinding::PFirst(); pbinding; pbinding = pbinding->m_pbindingNext)
        QueueSiteVisit(pbinding);
    SetState(FHeroMeetsSystemics() && !FIsNewGamePlusMode() ? SYSMGRSTATE_Idle : SYSMGRSTATE_Disabled);
}

void CSystemicManager::OnRemove()
{
    SetState(SYSMGRSTATE_Removed);
    if (g_psystemicmgrActive == this)
        g_psystemicmgrActive = nullptr;
    CLo::OnRemove();
}

SSystemicProxyConfig *CSystemicManager::ProxyConfigure(uint64_t hashProxy, int64_t hashGroup, int32_t sysenck,
                                                       int32_t grfRoad, float dtCooldown, bool fStrictNav,
                                                       bool fLeaveOnScram, bool fCountsTowardThresholds)
{
    if (PFindProxyConfig(hashProxy))
        return nullptr;
    SSystemicProxyConfig *pconfig = new SSystemicProxyConfig;
    pconfig->m_hashProxy = hashProxy;
    pconfig->m_hashGroup = hashGroup;
    pconfig->m_sysenck = sysenck;
    pconfig->m_grfRoad = grfRoad;
    pconfig->m_dtCooldown = dtCooldown;
    pconfig->m_fStrictNav = fStrictNav;
    pconfig->m_fLeaveOnScram = fLeaveOnScram;
    pconfig->m_fCountsTowardThresholds = fCountsTowardThresholds;
    CLo *plo = g_worldmgr.PFindObjectByName(kgrfqProxySite, hashProxy, this, m_pspawnOwner);
    if (FIsProxySite(plo))
        TakeObjectRef(&pconfig->m_pbasicSite, plo);
    m_apconfig.Append(pconfig);
    if (hashGroup != -1) {
        auto it = std::find_if(m_apgroup.begin(), m_apgroup.end(),
                               [hashGroup](const SProxyGroup *pgroup) { return pgroup->m_hashGroup == uint64_t(hashGroup); });
        SProxyGroup *pgroup = it != m_apgroup.end() ? *it : m_apgroup.emplace_back(new SProxyGroup{uint64_t(hashGroup)});
        pgroup->m_ahashProxy.Append(hashProxy);
    }
    return pconfig;
}

namespace {

void StartProxyCooldown(const SSystemicProxyConfig &config)
{
    if (!(config.m_dtCooldown > 0.0f))
        return;
    const int32_t tickNow = TickNow();
    for (size_t i = 0; i < g_acooldown.size(); ++i) {
        if (g_acooldown[i].m_hashProxy != config.m_hashProxy)
            continue;
        if (g_acooldown[i].m_tickEnd > tickNow)
            return; // still running
        g_acooldown[i] = g_acooldown.back();
        g_acooldown.pop_back();
        break;
    }
    if (g_acooldown.size() >= size_t(kcSystemicCooldownMax)) {
        // Seconds since each record's end (negative while it runs): the smallest below the
        // new cooldown makes room, so the one that would end last goes first.
        int iVictim = -1;
        double secVictim = 0.0;
        for (size_t i = 0; i < g_acooldown.size(); ++i) {
            const double sec = double(tickNow - g_acooldown[i].m_tickEnd) / 1440.0;
            if (sec < double(config.m_dtCooldown) && (iVictim < 0 || sec < secVictim)) {
                iVictim = int(i);
                secVictim = sec;
            }
        }
        if (iVictim < 0)
            return;
        g_acooldown[size_t(iVictim)] = g_acooldown.back();
        g_acooldown.pop_back();
    }
    g_acooldown.push_back({config.m_hashProxy, tickNow, TickAfter(config.m_dtCooldown)});
}

} // namespace

void CSystemicManager::StartCooldown(const SSystemicProxyConfig *pconfig) const
{
    if (!pconfig)
        return;
    const CAry<uint64_t> *pgroup = pconfig->m_hashGroup != -1 ? PProxyGroup(uint64_t(pconfig->m_hashGroup)) : nullptr;
    if (!pgroup) {
        StartProxyCooldown(*pconfig);
        return;
    }
    for (uint64_t hashProxy : *pgroup) {
        if (const SSystemicProxyConfig *pconfigMember = PFindProxyConfig(hashProxy))
            StartProxyCooldown(*pconfigMember);
    }
}

void CSystemicManager::SetState(int32_t state)
{
    const int32_t stateOld = m_state;
    if (state == stateOld)
        return;
    if (stateOld == SYSMGRSTATE_BubbleSearch || stateOld == SYSMGRSTATE_RoadSearch)
        TakeSearchResult(stateOld);
    DropSearch(stateOld, state);
    if (state == SYSMGRSTATE_Removed) {
        m_stageclient.ReleaseSlot();
        m_listener.UnsubscribeAll();
    } else if (stateOld == SYSMGRSTATE_Removed) {
        if (!m_stageclient.FRegistered())
            m_stageclient.Register();
        m_listener.Subscribe(kSignalCharacterAttacked);
        m_listener.Subscribe(kSignalProxyTaskState);
    }
    const auto fTurn = [](int32_t s) { return s >= SYSMGRSTATE_PoolTurn && s <= SYSMGRSTATE_Spawn; };
    if (fTurn(stateOld) && !fTurn(state)) {
        m_iPoolPrevious = m_iPoolCurrent;
        m_iPoolCurrent = -1;
    }
    m_state = state;
    switch (state) {
    case SYSMGRSTATE_Removed:
    case SYSMGRSTATE_Disabled:
        ClearInstances();
        // Whatever the resource pools' proxies spawned at systemic sites goes too.
        for (const std::unique_ptr<SSystemicPool> &ppool : m_apool) {
            if (ppool->m_kind != SYSSPAWNK_Resource)
                continue;
            for (const SSystemicSiteSlot &slot : ppool->m_aslot) {
                for (const SSystemicEntry &entry : slot.m_aentry) {
                    const SSystemicProxyConfig *pconfig = PFindProxyConfig(entry.m_hashProxy);
                    if (pconfig && pconfig->m_pbasicSite)
                        CSo::ReleaseAllSpawned(static_cast<CLo *>(pconfig->m_pbasicSite));
                }
            }
        }
        break;
    case SYSMGRSTATE_CoopPaused:
        ClearInstances();
        break;
    case SYSMGRSTATE_PoolTurn:
        if (SSystemicPool *ppool = PCurrentPool()) {
            const double u = double(IsaacGlobal().NextU32()) * (1.0 / 4294967296.0);
            ppool->m_tickNextTurn =
                TickAfter(ppool->m_dtDelayMin + u * double(ppool->m_dtDelayMax - ppool->m_dtDelayMin));
            ppool->UpdateInstances(this, m_iPoolCurrent);
        }
        break;
    case SYSMGRSTATE_BubbleSearch:
        BeginBubbleSearch();
        break;
    case SYSMGRSTATE_RoadSearch:
        StartRoadSearch();
        break;
    case SYSMGRSTATE_Spawn:
        SpawnChosen();
        break;
    default:
        break;
    }
}

void CSystemicManager::StageUpdate()
{
    if (!FHeroMeetsSystemics() || FIsNewGamePlusMode()) {
        SetState(SYSMGRSTATE_Disabled);
        return;
    }
    if (m_state == SYSMGRSTATE_Disabled)
        SetState(SYSMGRSTATE_Idle);
    UpdateSiteVisits();
    if (FIsSagewindMode()) {
        SetState(SYSMGRSTATE_CoopPaused);
        return;
    }
    if (m_state == SYSMGRSTATE_CoopPaused)
        SetState(SYSMGRSTATE_Idle);
    if (m_iPoolCurrent == -1)
        m_iPoolCurrent = PickNextPool();
    if (m_iPoolCurrent == -1)
        return;
    Step();
}

void CSystemicManager::Step()
{
    for (int32_t stateBefore = -2; stateBefore != m_state;) {
        stateBefore = m_state;
        switch (m_state) {
        case SYSMGRSTATE_Idle:
            if (m_iPoolCurrent != -1)
                SetState(SYSMGRSTATE_PoolTurn);
            break;
        case SYSMGRSTATE_PoolTurn: {
            const SSystemicPool *ppool = PCurrentPool();
            if (!ppool) {
                SetState(SYSMGRSTATE_Idle);
                break;
            }
            // Outside a warp the hero must stand on loaded navigation; until then the turn waits.
            if (!ppool->m_fDuringWarp && !FHeroOnLoadedSection())
                break;
            if (ppool->m_aiActive.size() >= size_t(ppool->m_cMax)) {
                SetState(SYSMGRSTATE_Idle);
                break;
            }
            int32_t grfRejectHero = 0;
            if (const CXo *pxoHero = PXo(g_pHero)) {
                const SVec4 posHero = pxoHero->GetPosWorld();
                LoTypeList::Walk(g_worldmgr.PObjectListOfType(kcidSysencRejectVolume), [&](CLo *plo) {
                    auto *pvolume = static_cast<CSysencRejectVolume *>(plo);
                    if (pvolume->FAdded() && pvolume->FContainsPoint(posHero))
                        grfRejectHero |= pvolume->m_grfReject;
                });
            }
            if (grfRejectHero & ppool->m_grfProxyKind)
                SetState(SYSMGRSTATE_Idle);
            else
                SetState(ppool->m_kind == SYSSPAWNK_RealityBubble ? SYSMGRSTATE_BubbleSearch : SYSMGRSTATE_RoadSearch);
            break;
        }
        case SYSMGRSTATE_BubbleSearch:
        case SYSMGRSTATE_RoadSearch:
            if (!m_pengine || m_pengine->m_state == CScoringEngine::kstateFailed ||
                m_pengine->m_state == CScoringEngine::kstateAborting)
                SetState(SYSMGRSTATE_Idle);
            else if (m_pengine->m_state == CScoringEngine::kstateSucceeded)
                SetState(SYSMGRSTATE_Spawn);
            break;
        case SYSMGRSTATE_Spawn:
            SetState(SYSMGRSTATE_Idle);
            break;
        default:
            break;
        }
    }
}

int32_t CSystemicManager::PickNextPool() const
{
    const int32_t c = int32_t(m_apool.size());
    const bool fWarp = g_worldmgr.PLiveWarp() != nullptr;
    const int32_t tickNow = TickNow();
    for (int32_t i = 1; i <= c; ++i) {
        const int32_t iPool = ((m_iPoolCurrent + i) % c + c) % c;
        const SSystemicPool &pool = *m_apool[size_t(iPool)];
        if ((pool.m_kind == SYSSPAWNK_RealityBubble || pool.m_kind == SYSSPAWNK_OnRoad) &&
            tickNow >= pool.m_tickNextTurn && pool.m_fDuringWarp == fWarp)
            return iPool;
    }
    return -1;
}

void CSystemicManager::OnWarpUnload()
{
    if (m_state >= SYSMGRSTATE_PoolTurn && m_state <= SYSMGRSTATE_Spawn)
        SetState(SYSMGRSTATE_Idle);
    ClearInstances();
}

void CSystemicManager::ClearInstances()
{
    m_iPoolCurrent = -1;
    m_iPoolPrevious = -1;
    for (const std::unique_ptr<SSystemicPool> &ppool : m_apool) {
        while (!ppool->m_aiActive.empty()) {
            const int32_t iInstance = ppool->m_aiActive.back();
            ppool->m_aiActive.pop_back();
            ppool->m_ainstance[size_t(iInstance)].Release();
        }
    }
}

void CSystemicManager::OnSignal(int32_t signalNumber, CSignalArgs *pargs)
{
    if (signalNumber != kSignalProxyTaskState)
        return; // a character's attack needs the characters' targets, which are not kept yet
    const uint64_t hashProxy = pargs->ArgOid(0);
    if (pargs->ArgInt(1) != kProxyTaskStateCompleted)
        return;
    for (const std::unique_ptr<SSystemicPool> &ppool : m_apool) {
        for (int32_t iInstance : ppool->m_aiActive) {
            SSystemicInstance &instance = ppool->m_ainstance[size_t(iInstance)];
            if (uint64_t(instance.m_hashProxy) == hashProxy && instance.m_engagement != 5) {
                instance.m_engagement = 5;
                instance.m_tickEngagement = TickNow();
            }
        }
    }
}

SSystemicInstance *CSystemicManager::PFindInstance(const CBasic *pbasicObject)
{
    if (!pbasicObject)
        return nullptr;
    for (const std::unique_ptr<SSystemicPool> &ppool : m_apool) {
        for (int32_t iInstance : ppool->m_aiActive) {
            SSystemicInstance &instance = ppool->m_ainstance[size_t(iInstance)];
            if (instance.m_pbasicObject == pbasicObject)
                return &instance;
        }
    }
    return nullptr;
}

void CSystemicManager::ScramRejected(const CSysencRejectVolume *pvolume)
{
    for (const std::unique_ptr<SSystemicPool> &ppool : m_apool) {
        for (int32_t iInstance : ppool->m_aiActive) {
            SSystemicInstance &instance = ppool->m_ainstance[size_t(iInstance)];
            if (instance.m_cAware >= 1 || !instance.FRejectedBy(pvolume))
                continue;
            if (instance.FHeroAtLeast(SCRAM_MIN_DISTANCE))
                instance.Scram(0, -1, iInstance);
        }
    }
}

bool CSystemicManager::ScramObject(const CBasic *pbasicObject)
{
    SSystemicInstance *pinstance = PFindInstance(pbasicObject);
    if (!pinstance)
        return false;
    if (pinstance->m_scramState != 1 && pinstance->m_scramState != 2)
        pinstance->Scram(0, -1, -1);
    return true;
}

void CSystemicManager::SetXoRoot(const CBasic *pbasicObject, CBasic *pbasicRoot)
{
    if (SSystemicInstance *pinstance = PFindInstance(pbasicObject)) {
        DropObjectRef(&pinstance->m_pbasicChild);
        TakeObjectRef(&pinstance->m_pbasicChild, pbasicRoot);
    }
}

const CAry<uint64_t> *CSystemicManager::PProxyGroup(uint64_t hashGroup) const
{
    for (const SProxyGroup *pgroup : m_apgroup) {
        if (pgroup->m_hashGroup == hashGroup)
            return &pgroup->m_ahashProxy;
    }
    return nullptr;
}

SSystemicPool *CSystemicManager::PCurrentPool()
{
    return m_iPoolCurrent >= 0 && size_t(m_iPoolCurrent) < m_apool.size() ? m_apool[m_iPoolCurrent].get() : nullptr;
}

void CSystemicManager::AddPool(uint64_t hashName, int32_t kind, int32_t cMax, CBasic *pbasicScoring, SVec4 vecDelay,
                               float distSpacing, float radiusSearch, bool fDuringWarp, bool fNoExclusion)
{
    if (cMax == kcSystemicUnbounded && kind != SYSSPAWNK_Resource)
        return;
    if (!pbasicScoring && kind < SYSSPAWNK_Resource)
        return;
    auto ppool = std::make_unique<SSystemicPool>();
    TakeObjectRef(&ppool->m_pbasicScoring, pbasicScoring);
    ppool->m_hashName = hashName;
    // Not above 0.1 (a NaN included) becomes 0.1.
    const float dtA = vecDelay.x > 0.1f ? vecDelay.x : 0.1f, dtB = vecDelay.y > 0.1f ? vecDelay.y : 0.1f;
    ppool->m_dtDelayMin = std::min(dtA, dtB);
    ppool->m_dtDelayMax = std::max(dtA, dtB);
    ppool->m_kind = kind;
    ppool->m_cMax = cMax < 0 ? 0 : cMax;
    ppool->m_distSpacing = distSpacing;
    ppool->m_radiusSearch = radiusSearch;
    ppool->m_fDuringWarp = fDuringWarp;
    ppool->m_fNoExclusion = fNoExclusion;
    if (ppool->m_cMax != kcSystemicUnbounded) {
        ppool->m_ainstance = std::vector<SSystemicInstance>(size_t(ppool->m_cMax));
        ppool->m_aiActive.reserve(size_t(ppool->m_cMax));
    }
    for (int i = 0; i < kcSystemicRecent; ++i)
        ppool->PushRecent(-1);
    m_apool.push_back(std::move(ppool));
}

void CSystemicManager::AddPoolGroup(uint64_t hashName, const uint64_t *ahashPool, int chashPool, float distSpacing)
{
    SSystemicPoolGroup &group = m_apoolgroup.emplace_back();
    group.m_hashName = hashName;
    group.m_distSpacing = distSpacing;
    for (int i = 0; i < chashPool; ++i)
        group.m_aitem.push_back({ahashPool[i], -1});
}

void CSystemicManager::ConfigureSite(int32_t grfSite, float probability)
{
    if (m_apool.empty())
        return;
    SSystemicPool &pool = *m_apool.back();
    pool.m_grfSite |= grfSite;
    const float p = std::isnan(probability) ? 0.0f : std::clamp(probability, 0.0f, 1.0f);
    for (int bit = 0; bit < kcSystemicSiteSlot; ++bit) {
        if (uint32_t(grfSite) >> bit & 1)
            pool.m_aslot[bit].m_probability = p;
    }
    m_grfSiteCurrent = grfSite;
}

template <class Fn> void CSystemicManager::ForCurrentSlots(bool fWithEntry, Fn fn)
{
    if (m_apool.empty())
        return;
    SSystemicPool &pool = *m_apool.back();
    for (int bit = 0; bit < kcSystemicSiteSlot; ++bit) {
        SSystemicSiteSlot &slot = pool.m_aslot[bit];
        if ((uint32_t(m_grfSiteCurrent) >> bit & 1) && (!fWithEntry || !slot.m_aentry.empty()))
            fn(slot);
    }
}

void CSystemicManager::AddEntry(uint64_t hashProxy, float weight, float distSpacing)
{
    ForCurrentSlots(false, [&](SSystemicSiteSlot &slot) {
        SSystemicEntry entry;
        entry.m_hashProxy = hashProxy;
        entry.m_weight = std::max(weight, 0.0f);
        entry.m_distSpacing = std::max(distSpacing, 0.0f);
        slot.m_aentry.push_back(entry);
    });
}

namespace {

// The index of the value in the array, appended when missing.
template <class T> int16_t IndexOfOrAppend(std::vector<T> &ary, const T &value, bool (*pfnEqual)(const T &, const T &))
{
    for (size_t i = 0; i < ary.size(); ++i) {
        if (pfnEqual(ary[i], value))
            return int16_t(i);
    }
    ary.push_back(value);
    return int16_t(ary.size() - 1);
}

bool FSameInt(const int32_t &a, const int32_t &b)
{
    return a == b;
}

bool FSameRumor(const SSystemicRumorRule &a, const SSystemicRumorRule &b)
{
    return a.m_grfCrier == b.m_grfCrier && a.m_fMustBeAvailable == b.m_fMustBeAvailable;
}

bool FSameTask(const SSystemicTaskRule &a, const SSystemicTaskRule &b)
{
    return a == b;
}

} // namespace

void CSystemicManager::TimeOfDayRule(int32_t grfTimeOfDay)
{
    ForCurrentSlots(true, [&](SSystemicSiteSlot &slot) {
        slot.m_aentry.back().m_iTimeOfDayRule = IndexOfOrAppend(slot.m_agrfTimeOfDay, grfTimeOfDay, FSameInt);
    });
}

void CSystemicManager::LocationRule(int32_t grfLocation)
{
    ForCurrentSlots(true, [&](SSystemicSiteSlot &slot) {
        slot.m_aentry.back().m_iLocationRule = IndexOfOrAppend(slot.m_agrfLocation, grfLocation, FSameInt);
    });
}

void CSystemicManager::TaskRule(int32_t tgts, const uint64_t *ahashPath, int chashPath, bool fMustEqual)
{
    SSystemicTaskRule rule = {};
    rule.m_tgts = tgts;
    rule.m_fMustEqual = fMustEqual;
    for (int i = 0; i < chashPath && rule.m_cPath < kcSystemicTaskPath; ++i) {
        if (ahashPath[i] != ~0ull)
            rule.m_ahashPath[rule.m_cPath++] = ahashPath[i];
    }
    ForCurrentSlots(true, [&](SSystemicSiteSlot &slot) {
        const int16_t iRule = IndexOfOrAppend(slot.m_ataskrule, rule, FSameTask);
        SSystemicEntry &entry = slot.m_aentry.back();
        if (entry.m_cTaskRule < kcSystemicTaskRule)
            entry.m_aiTaskRule[entry.m_cTaskRule++] = iRule;
    });
}

void CSystemicManager::RumorRule(int32_t grfCrier, bool fMustBeAvailable)
{
    const SSystemicRumorRule rule = {grfCrier, fMustBeAvailable};
    ForCurrentSlots(true, [&](SSystemicSiteSlot &slot) {
        slot.m_aentry.back().m_iRumorRule = IndexOfOrAppend(slot.m_arumorrule, rule, FSameRumor);
    });
}

SSystemicProxyConfig *CSystemicManager::PFindProxyConfig(uint64_t hashProxy) const
{
    for (SSystemicProxyConfig *pconfig : m_apconfig) {
        if (pconfig->m_hashProxy == hashProxy)
            return pconfig;
    }
    return nullptr;
}

void CSystemicManager::SetProxyObject(CLo *psite)
{
    SSystemicProxyConfig *pconfig =
        psite && psite->m_pdata ? PFindProxyConfig(psite->m_pdata->m_nameid) : nullptr;
    if (!pconfig)
        return;
    DropObjectRef(&pconfig->m_pbasicSite);
    TakeObjectRef(&pconfig->m_pbasicSite, psite);
}
