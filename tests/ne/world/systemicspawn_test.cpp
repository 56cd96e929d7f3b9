#include "ne/character/hero.h"
#include "ne/core/frameclock.h"
#include "ne/core/hashname.h"
#include "ne/file/pack.h"
#include "ne/file/packset.h"
#include "ne/mission/herodestination.h"
#include "ne/nav/pathmgr.h"
#include "ne/nav/scoringengine.h"
#include "ne/nav/scoringfunctionset.h"
#include "ne/nav/systemicbinding.h"
#include "ne/object/limitunspawn.h"
#include "ne/object/sodata.h"
#include "ne/object/sysencrejectvolume.h"
#include "ne/reflect/classfactory.h"
#include "ne/world/gamemode.h"
#include "ne/world/proxyfile.h"
#include "ne/world/proxysite.h"
#include "ne/world/roadnetwork.h"
#include "ne/world/spawnsetdef.h"
#include "ne/world/systemicmgr.h"
#include "ne/world/worldtimer.h"
#include "tests/support/worldobjects.h"
#include "tools/worldkit/spawnsetkit.h"

#include <gtest/gtest.h>
#include <cmath>
#include <utility>
#include <cstring>
#include <vector>

// A live warp for the test's duration (defined beside the warp's own tests' headers).
void BeginTestWarp();
// The live warp's last frame in Settle, with the screen's pulse already hidden.
void SettleTestWarp();
void EndTestWarp();

namespace {

constexpr int32_t kcidSystemicManagerData = 1066;
constexpr int32_t kSiteKind = 3;     // the kind of the spawn points the pools search
constexpr int32_t kSiteKindVisit = 4; // the kind of the site's visit point

// One navigation block of open ground at the origin; a hero on it; a systemic site whose spawn
// points the spot searches find; proxy sites whose entry is a ready pack's spawn set; and a
// manager whose pools search with a scoring set that prefers spots near the hero.
struct SSystemicSpawnFixture : SProxyWorldFixture
{
    SSystemicSpawnFixture()
    {
        g_pathmanager.Clear();
        g_pathmanager.LoadBlock(0, 0);
        g_pathmanager.AddSection(0, 1, SVec4{0, 0, 0, 1}, SVec4{2400, 2400, 0, 1});
        g_pfnFHeroHasAbility = [](int32_t ability) { return ability == 250; };
        g_pHero = PSpawn(kcidSoData, ~0ull);
        static_cast<CSo *>(g_pHero)->SetPosWorld(SVec4{200, 200, 0, 1});
        g_frameclock.m_aclk[CLOCKK_Game].m_tick = 1000;
        ClearSystemicCooldowns();

        m_ppack->m_statePublic = 6;
        SSpawnSetDef *pdef = m_image.PDef();
        std::memcpy(pdef->m_abHeader, &m_hashEntry, sizeof(m_hashEntry));
        pdef->m_ppackDefault = m_ppack;
        g_packset.RegisterEntry(reinterpret_cast<SPackNamedEntry *>(pdef));

        // Points 0 and 1 serve the searched kind; point 2, nearest the hero, another kind.
        m_aspawnpoint[0] = {100, 0, 0, 0, kSiteKind, {}};
        m_aspawnpoint[1] = {-500, 0, 0, 0, kSiteKind, {}};
        m_aspawnpoint[2] = {-600, 0, 0, 0, 5, {}};
        m_avisitpoint[0] = {0, 300, 0, 0, kSiteKindVisit, 0.0f, {}};
        m_def.m_grfSite = 1 << kSiteKind | 1 << 5 | 1 << kSiteKindVisit;
        m_def.m_cspawnpoint = 3;
        m_def.m_aspawnpoint = m_aspawnpoint;
        m_def.m_posMin = {-700, -100, -100, 1};
        m_def.m_posMax = {100, 400, 100, 1};

        m_arule[0] = {0, 0, 0, 1, SCORERULEK_Distance, 0, -1, 0};      // nearer the hero is better
        m_arule[1] = {1e6f, 0, 0, 0, SCORERULEK_InsideBounds, 1, -1, 0}; // not inside a live instance
        m_avardecl[0] = {0, 1 << SCORERULEK_Distance};
        m_avardecl[1] = {33, 1 << SCORERULEK_InsideBounds};
        auto *pdataScoring = static_cast<SScoringFunctionSetData *>(PvCreateClassInstance(kcidScoringFunctionSetData, nullptr));
        pdataScoring->m_arule = m_arule;
        pdataScoring->m_crule = 2;
        pdataScoring->m_avardecl = m_avardecl;
        pdataScoring->m_cvardecl = 2;
        pdataScoring->m_scoreFailLimit = 1e6f;
        pdataScoring->m_grfFail = 4; // spawn points in use are left out
        m_pscoring = PLoSpawnComplete(pdataScoring, nullptr, nullptr, nullptr);
        m_aploTop.push_back(m_pscoring);
    }
    ~SSystemicSpawnFixture() override
    {
        for (CLo *psite : m_apsite)
            CSo::ReleaseAllSpawned(psite);
        g_pHero = nullptr;
        g_pfnFHeroHasAbility = m_pfnSaved;
        g_gamemodeCurrent = m_gamemodeSaved;
        DestroyAll();
        CLimitUnspawnManager::FlushDeferred();
        g_worldmgr.ReleaseDestroyedObjects();
        FireDueWorldTimers(&g_worldmgr);
        g_packset.UnregisterEntry(reinterpret_cast<SPackNamedEntry *>(m_image.PDef()));
        for (SProxySiteData *pdata : m_apdataSite) {
            pdata->m_ppackOwner = nullptr;
            SLoData::Release(pdata);
        }
        CBasic *pbasic = m_ppack;
        DropObjectRef(&pbasic);
        g_frameclock.m_aclk[CLOCKK_Game].m_tick = m_tickSaved;
        ClearSystemicCooldowns();
        g_pathmanager.Clear();
    }

    // A proxy site of the name, owned like the manager so that its configuration finds it.
    CLo *PSpawnProxySite(const char *pszName)
    {
        auto *pdata = static_cast<SProxySiteData *>(PvCreateClassInstance(kcidProxySiteData, nullptr));
        pdata->m_nameid = uint64_t(HashName(pszName));
        pdata->m_ppackOwner = m_ppack;
        pdata->m_hashEntry = int64_t(m_hashEntry);
        SLoData::AddRef(pdata);
        m_apdataSite.push_back(pdata);
        CLo *psite = PLoSpawnComplete(pdata, m_pproxy, nullptr, nullptr);
        m_aploTop.push_back(psite);
        m_apsite.push_back(psite);
        return psite;
    }
    // The systemic site at the position.
    CSo *PSpawnSite(const SVec4 &pos)
    {
        auto *pdata = static_cast<SSoData *>(PvCreateClassInstance(kcidSoData, nullptr));
        pdata->m_psystemicdef = &m_def;
        auto *pso = static_cast<CSo *>(PLoSpawnComplete(pdata, nullptr, nullptr, nullptr));
        m_aploTop.push_back(pso);
        pso->SetPosWorld(pos);
        return pso;
    }
    CSystemicManager *PSpawnManager()
    {
        auto *pmgr = static_cast<CSystemicManager *>(PSpawn(kcidSystemicManagerData, ~0ull, nullptr, m_pproxy));
        pmgr->RequestRemove(); // configured before it is added, as its script does
        return pmgr;
    }
    // A pool around the hero whose slot of the searched kind holds the proxy.
    void AddBubblePool(CSystemicManager *pmgr, uint64_t hashPool, const char *pszProxy, float distSpacing = 0.0f)
    {
        pmgr->AddPool(hashPool, SYSSPAWNK_RealityBubble, 2, m_pscoring, SVec4{1, 1, 0, 0}, distSpacing, 5000.0f);
        pmgr->ConfigureSite(1 << kSiteKind, 1.0f);
        pmgr->AddEntry(uint64_t(HashName(pszProxy)));
    }
    static SVec4 Pos(const CBasic *pbasic)
    {
        return static_cast<const CXo *>(static_cast<const CLo *>(pbasic))->GetPosWorld();
    }

    CPack *m_ppack = new CPack("systemic/pack", 0x5174, 9);
    worldkit::CSpawnSetImage m_image{worldkit::TreeFixture(1, 2, kcidSoData)};
    uint64_t m_hashEntry = uint64_t(HashName("systemic/entry"));
    std::vector<SProxySiteData *> m_apdataSite;
    std::vector<CLo *> m_apsite;
    CProxyFile *m_pproxy = PNode(0x5e2, nullptr);
    SSystemicSpawnPoint m_aspawnpoint[3] = {};
    SSystemicVisitPoint m_avisitpoint[1] = {};
    SSystemicDef m_def;
    SScoringFunctionSetData::SRule m_arule[2] = {};
    SScoringFunctionSetData::SVarDecl m_avardecl[2] = {};
    CLo *m_pscoring = nullptr;
    bool (*m_pfnSaved)(int32_t) = g_pfnFHeroHasAbility;
    const uint8_t m_gamemodeSaved = g_gamemodeCurrent;
    const int32_t m_tickSaved = g_frameclock.m_aclk[CLOCKK_Game].m_tick;
};

using SystemicSpawn = SSystemicSpawnFixture;

} // namespace

TEST_F(SystemicSpawn, APoolsTurnSpawnsItsProxyAtTheBestSpotOfItsSearch)
{
    CSo *psite = PSpawnSite(SVec4{1000, 200, 0, 1});
    ASSERT_NE(psite->m_pSystemic, nullptr);
    EXPECT_EQ(CSystemicBinding::PFirst(), psite->m_pSystemic) << "an added site is registered";
    CLo *pproxysite = PSpawnProxySite("proxy/bandits");
    CSystemicManager *pmgr = PSpawnManager();
    pmgr->ProxyConfigure(uint64_t(HashName("proxy/bandits")), -1, 7);
    AddBubblePool(pmgr, 0xa, "proxy/bandits");
    pmgr->RequestAdd();

    pmgr->StageUpdate();
    ASSERT_EQ(pmgr->m_state, SYSMGRSTATE_BubbleSearch) << "outside a warp the search runs over frames";
    ASSERT_NE(pmgr->m_pengine, nullptr);
    for (int i = 0; i < 2; ++i)
        CScoringEngine::UpdateEarly();
    ASSERT_EQ(pmgr->m_pengine->m_state, CScoringEngine::kstateSucceeded);
    pmgr->StageUpdate();
    EXPECT_EQ(pmgr->m_state, SYSMGRSTATE_Idle);

    const SSystemicPool &pool = *pmgr->m_apool[0];
    ASSERT_EQ(pool.m_aiActive.size(), 1u);
    const SSystemicInstance &instance = pool.m_ainstance[size_t(pool.m_aiActive[0])];
    EXPECT_EQ(instance.m_pbasicObject, pproxysite ? static_cast<CBasic *>(static_cast<CProxySite *>(pproxysite)->PFirstNode()) : nullptr);
    EXPECT_EQ(instance.m_pbasicSite, psite);
    EXPECT_EQ(instance.m_iSpawnPoint, 1) << "the searched kind's point nearest the hero";
    EXPECT_EQ(instance.m_scramState, 0);
    const SVec4 posSite = Pos(pproxysite);
    EXPECT_NEAR(posSite.x, 500.0f, 0.01f);
    EXPECT_NEAR(posSite.y, 200.0f, 0.01f);
    ASSERT_EQ(psite->m_pSystemic->m_aiSpawnPointUsed.C(), 1);
    EXPECT_EQ(psite->m_pSystemic->m_aiSpawnPointUsed[0], 1);
    EXPECT_EQ(pool.m_ahashRecent[pool.m_iRecentHead], int64_t(HashName("proxy/bandits")));

    // The next turn finds the proxy's instance out: nothing more spawns, and releasing the
    // instance frees its spawn point.
    g_frameclock.m_aclk[CLOCKK_Game].m_tick += 1440;
    pmgr->StageUpdate();
    for (int i = 0; i < 2; ++i)
        CScoringEngine::UpdateEarly();
    pmgr->StageUpdate();
    EXPECT_EQ(pool.m_aiActive.size(), 1u);
    pmgr->ClearInstances();
    pmgr->m_apool[0]->m_ainstance[0].Init(-1, nullptr, nullptr, -1, -1);
    EXPECT_EQ(psite->m_pSystemic->m_aiSpawnPointUsed.C(), 0);
}

TEST_F(SystemicSpawn, WhenAWarpEndsEveryEligiblePoolTakesOneTurnAndSearchesInline)
{
    CSo *psite = PSpawnSite(SVec4{1000, 200, 0, 1});
    PSpawnProxySite("proxy/a");
    PSpawnProxySite("proxy/b");
    CSystemicManager *pmgr = PSpawnManager();
    pmgr->ProxyConfigure(uint64_t(HashName("proxy/a")));
    pmgr->ProxyConfigure(uint64_t(HashName("proxy/b")));
    AddBubblePool(pmgr, 0xa, "proxy/a");
    AddBubblePool(pmgr, 0xb, "proxy/b");
    pmgr->RequestAdd();
    for (const auto &ppool : pmgr->m_apool)
        ppool->m_fDuringWarp = true;

    BeginTestWarp();
    SettleTestWarp(); // the warp's end gives every pool its turn
    EndTestWarp();

    EXPECT_EQ(pmgr->m_state, SYSMGRSTATE_Idle);
    ASSERT_EQ(pmgr->m_apool[0]->m_aiActive.size(), 1u);
    ASSERT_EQ(pmgr->m_apool[1]->m_aiActive.size(), 1u);
    EXPECT_EQ(pmgr->m_apool[0]->m_ainstance[0].m_iSpawnPoint, 1);
    EXPECT_EQ(pmgr->m_apool[1]->m_ainstance[0].m_iSpawnPoint, 0) << "the point in use is left out";
    for (const auto &ppool : pmgr->m_apool)
        EXPECT_EQ(ppool->m_tickNextTurn, 1000 + 1440) << "each pool's turn sets its next one";
    EXPECT_EQ(psite->m_pSystemic->m_aiSpawnPointUsed.C(), 2);
    EXPECT_EQ(pmgr->PickNextPool(), -1) << "each pool took exactly one turn";
}

TEST_F(SystemicSpawn, ATurnEndsWithoutASearchWhileTheHeroStandsWhereItsProxiesAreRejected)
{
    PSpawnSite(SVec4{1000, 200, 0, 1});
    PSpawnProxySite("proxy/bandits");
    CSystemicManager *pmgr = PSpawnManager();
    pmgr->ProxyConfigure(uint64_t(HashName("proxy/bandits")), -1, 7);
    AddBubblePool(pmgr, 0xa, "proxy/bandits");
    pmgr->RequestAdd();
    auto *pvolume = static_cast<CSysencRejectVolume *>(PSpawn(901, ~0ull));
    pvolume->m_vecHalfExtents = {500, 500, 500, 0};
    pvolume->SetPosWorld(SVec4{200, 200, 0, 1});
    const struct
    {
        int32_t grfReject;
        int32_t state;
    } acase[] = {{1 << 5, SYSMGRSTATE_BubbleSearch}, {1 << 7, SYSMGRSTATE_Idle}};
    for (const auto &c : acase) {
        pvolume->m_grfReject = c.grfReject;
        pmgr->SetState(SYSMGRSTATE_Idle);
        pmgr->m_apool[0]->m_tickNextTurn = 0;
        pmgr->StageUpdate();
        EXPECT_EQ(pmgr->m_state, c.state) << c.grfReject;
    }
}

TEST_F(SystemicSpawn, ChoosingASpawnRefusesWithItsReason)
{
    PSpawnProxySite("proxy/a");
    CSystemicManager *pmgr = PSpawnManager();
    const uint64_t hashProxy = uint64_t(HashName("proxy/a"));
    pmgr->ProxyConfigure(hashProxy, -1, 7, 7, 30.0f);
    AddBubblePool(pmgr, 0xa, "proxy/a", 800.0f);
    pmgr->RequestAdd();
    SSystemicPool &pool = *pmgr->m_apool[0];
    g_pathmanager.AddSection(2, 1, SVec4{0, 2450, 0, 1}, SVec4{2400, 2490, 0, 1}); // water

    // A live instance of the pool at (2000, 2000).
    CProxyFile *pnode = PNode(0x901, nullptr);
    pool.m_ainstance[1].Init(0x77, pnode, nullptr, -1, -1);
    pool.m_ainstance[1].m_sphere = {2000, 2000, 0, 500};
    pool.m_aiActive.push_back(1);
    auto *pdest = static_cast<CHeroDestination *>(PSpawn(988, ~0ull));

    const struct
    {
        const char *pszName;
        int32_t iSite;
        SVec4 pos;
        bool fPending;
        int32_t reason;
        float yAfter;
    } acase[] = {
        {"a slot without entries", 6, {100, 100, 0, 1}, false, SYSSPAWNREASON_NoEntry, 100},
        {"off the loaded mesh", kSiteKind, {3000, 100, 0, 1}, false, SYSSPAWNREASON_OffMesh, 100},
        {"off the mesh, for a site visit", kSiteKind, {3000, 100, 0, 1}, true, SYSSPAWNREASON_None, 100},
        {"on water, a kind that may not move", kSiteKind, {100, 2470, 0, 1}, false, SYSSPAWNREASON_ForbiddenSection, 2470},
        {"within the pool's spacing of an instance", kSiteKind, {2000, 1200, 0, 1}, false, SYSSPAWNREASON_PoolSpacing, 1200},
        {"clear of everything", kSiteKind, {100, 100, 0, 1}, false, SYSSPAWNREASON_None, 100},
    };
    for (const auto &c : acase) {
        SCOPED_TRACE(c.pszName);
        SXform xform = g_xformIdentity;
        xform.row[3] = c.pos;
        int32_t reason = -1;
        std::vector<SSystemicPendingSpawn> apending;
        CLo *psite = pmgr->ChooseSpawn(pool, c.iSite, 7, xform, c.fPending ? &apending : nullptr, &reason);
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(psite != nullptr, c.reason == SYSSPAWNREASON_None);
        EXPECT_EQ(xform.row[3].y, c.yAfter);
    }

    // A site kind that may move goes onto the nearest open ground.
    pool.m_aslot[6] = pool.m_aslot[kSiteKind];
    SXform xform = g_xformIdentity;
    xform.row[3] = {100, 2470, 0, 1};
    int32_t reason = -1;
    EXPECT_NE(pmgr->ChooseSpawn(pool, 6, 7, xform, nullptr, &reason), nullptr);
    EXPECT_LT(xform.row[3].y, 2400.0f) << "moved onto the open ground";

    // A road mask the proxy does not take, a running cooldown and a systemic destination nearby
    // each leave no entry.
    xform.row[3] = {100, 100, 0, 1};
    EXPECT_EQ(pmgr->ChooseSpawn(pool, kSiteKind, 0, xform, nullptr, &reason), nullptr);
    EXPECT_EQ(reason, SYSSPAWNREASON_NoEntry);
    pmgr->StartCooldown(pmgr->PFindProxyConfig(hashProxy));
    EXPECT_EQ(pmgr->ChooseSpawn(pool, kSiteKind, 7, xform, nullptr, &reason), nullptr);
    EXPECT_EQ(reason, SYSSPAWNREASON_NoEntry);
    ClearSystemicCooldowns();
    pool.m_grfProxyKind = 1 << 7;
    ASSERT_EQ(pdest->Kind(), 0);
    const_cast<SHeroDestinationData *>(static_cast<const SHeroDestinationData *>(pdest->m_pdata))->m_kind = 43;
    pdest->SetPosWorld(SVec4{100, 3000, 0, 1});
    EXPECT_EQ(pmgr->ChooseSpawn(pool, kSiteKind, 7, xform, nullptr, &reason), nullptr) << "within 7000";
    pdest->SetPosWorld(SVec4{100, 8000, 0, 1});
    EXPECT_NE(pmgr->ChooseSpawn(pool, kSiteKind, 7, xform, nullptr, &reason), nullptr) << "beyond 7000";
}

TEST_F(SystemicSpawn, EntryRulesRefuseWithTheirReasons)
{
    SSystemicSiteSlot slot;
    slot.m_agrfTimeOfDay = {0}; // no period of the day
    slot.m_agrfLocation = {0x30};
    slot.m_arumorrule = {{4, true}};
    SSystemicTaskRule rule = {};
    rule.m_tgts = 1;
    rule.m_fMustEqual = true;
    rule.m_ahashPath[0] = 0x4242;
    rule.m_cPath = 1;
    slot.m_ataskrule = {rule};
    rule.m_fMustEqual = false;
    slot.m_ataskrule.push_back(rule);
    const struct
    {
        const char *pszName;
        int16_t iRumor, iLocation, iTask;
        bool fPass;
        int32_t reason;
        int16_t iTimeOfDay = -1;
    } acase[] = {
        {"no rules", -1, -1, -1, true, -1},
        {"a time of day that never comes", -1, -1, -1, false, SYSSPAWNREASON_TimeOfDay, 0},
        {"a task that must be in state 1 has no state", -1, -1, 0, false, SYSSPAWNREASON_Task},
        {"a task that must not be in state 1", -1, -1, 1, true, -1},
        {"a rumour while the crier has none", 0, -1, -1, false, SYSSPAWNREASON_Rumor},
        {"a location outside every region", -1, 0, -1, false, SYSSPAWNREASON_Location},
    };
    for (const auto &c : acase) {
        SCOPED_TRACE(c.pszName);
        SSystemicEntry entry = {};
        entry.m_iTimeOfDayRule = c.iTimeOfDay;
        entry.m_iRumorRule = c.iRumor;
        entry.m_iLocationRule = c.iLocation;
        if (c.iTask >= 0) {
            entry.m_aiTaskRule[0] = c.iTask;
            entry.m_cTaskRule = 1;
        }
        int32_t reason = -1;
        EXPECT_EQ(entry.FRulesPass(SVec4{0, 0, 0, 1}, slot, &reason), c.fPass);
        EXPECT_EQ(reason, c.reason);
    }
}

TEST_F(SystemicSpawn, AVisitFillsTheSitesPointsFromResourcePoolsOnceTheyAreOnTheMesh)
{
    m_def.m_cvisitpoint = 1;
    m_def.m_avisitpoint = m_avisitpoint;
    CLo *pproxysite = PSpawnProxySite("proxy/herbs");
    CSystemicManager *pmgr = PSpawnManager();
    pmgr->ProxyConfigure(uint64_t(HashName("proxy/herbs")));
    pmgr->AddPool(0xc, SYSSPAWNK_Resource);
    pmgr->ConfigureSite(1 << kSiteKindVisit, 1.0f);
    pmgr->AddEntry(uint64_t(HashName("proxy/herbs")));
    pmgr->RequestAdd();

    CSo *psite = PSpawnSite(SVec4{3000, 200, 0, 1}); // its point lies on an unloaded block
    ASSERT_EQ(pmgr->m_avisit.size(), 1u) << "a site that joins is queued";
    pmgr->StageUpdate();
    ASSERT_EQ(pmgr->m_avisit.size(), 1u);
    EXPECT_EQ(pmgr->m_avisit[0]->m_state, 3) << "its spawn waits for the mesh";
    ASSERT_EQ(pmgr->m_avisit[0]->m_apending.size(), 1u);
    EXPECT_EQ(static_cast<CProxySite *>(pproxysite)->m_chainSet.m_psetFirst, nullptr);

    g_pathmanager.LoadBlock(1, 0);
    g_pathmanager.AddSection(0, 1, SVec4{2600, 0, 0, 1}, SVec4{4900, 2400, 0, 1});
    pmgr->StageUpdate();
    EXPECT_EQ(pmgr->m_avisit.size(), 1u) << "not before its wait is over";
    g_frameclock.m_aclk[CLOCKK_Game].m_tick += 1440;
    pmgr->StageUpdate();
    EXPECT_TRUE(pmgr->m_avisit.empty()) << "done once its spawn went out";
    const CSpawnSet *pset = static_cast<CProxySite *>(pproxysite)->m_chainSet.m_psetFirst;
    ASSERT_NE(pset, nullptr);
    const SVec4 posRoot = Pos(pset->m_approxy[0]->PRootObject());
    EXPECT_NEAR(posRoot.x, 3001.0f, 0.01f) << "its first object one unit along the frame's x axis";
    EXPECT_NEAR(posRoot.y, 500.0f, 0.01f);
    (void)psite;
}

TEST(ScoringEngine, AFullResultListRefusesNoBetterTotalsAndTightensItsBound)
{
    SScoringFunctionSetData::SRule arule[] = {{0, 0, 0, 1, SCORERULEK_DistanceXY, 0, -1, 0},
                                              {50, 0, 0, 0, SCORERULEK_InsideBounds, 1, -1, 0}};
    SScoringFunctionSetData::SVarDecl avardecl[] = {{0, 1 << SCORERULEK_DistanceXY}, {5, 1 << SCORERULEK_InsideBounds}};
    auto *pdata = static_cast<SScoringFunctionSetData *>(PvCreateClassInstance(kcidScoringFunctionSetData, nullptr));
    pdata->m_arule = arule;
    pdata->m_crule = 2;
    pdata->m_avardecl = avardecl;
    pdata->m_cvardecl = 2;
    CLo *pset = PLoSpawnComplete(pdata, nullptr, nullptr, nullptr);
    CBasic *pbasicEngine = nullptr;
    TakeObjectRef(&pbasicEngine, PScoringEngineNew(static_cast<CScoringFunctionSet *>(pset)));
    auto *pengine = static_cast<CScoringEngine *>(pbasicEngine);

    pengine->SetVariable(CScoringEngine::SVariable::InitPos(0, SVec4{0, 0, 0, 1}));
    pengine->SetVariable(CScoringEngine::SVariable::InitPos(9, SVec4{0, 0, 0, 1})); // not declared
    const SVec4 apos[] = {{1, 0, 0, 1}, {0, 2, 0, 1}, {5, 0, 0, 1}, {0, 5, 9, 1}, {4, 0, 0, 1}};
    ASSERT_TRUE(pengine->RequestPositions(apos, 5, 3, 0));
    EXPECT_EQ(pengine->m_state, CScoringEngine::kstateSucceeded) << "inline: done within the call";
    std::vector<float> atotal;
    for (const CScoringEngine::SResult &result : pengine->m_aresult)
        atotal.push_back(result.m_total);
    EXPECT_EQ(atotal, (std::vector<float>{1, 2, 4})) << "the unset bounds variable scores nothing";
    EXPECT_EQ(pengine->m_scoreBound, 4.0f);
    EXPECT_EQ(pengine->PBest()->m_iSource, 0);

    // A box the best position lies in now costs it the penalty.
    const SVec4 abox[] = {{0.5f, -1, -1, 1}, {1.5f, 1, 1, 1}};
    pengine->SetVariable(CScoringEngine::SVariable::InitBoxList(5, abox, 1, 0.0f));
    ASSERT_TRUE(pengine->RequestPositions(apos, 5, 3, 0));
    EXPECT_EQ(pengine->PBest()->m_iSource, 1);
    EXPECT_FALSE(pengine->RequestPositions(apos, 0, 3, 0));
    EXPECT_EQ(pengine->m_state, CScoringEngine::kstateFailed);

    // The owner going fails a search that waits for the frame passes.
    ASSERT_TRUE(pengine->RequestPositions(apos, 5, 3, 1));
    EXPECT_EQ(pengine->m_state, 0);
    CLo::Destroy(pset);
    g_worldmgr.ReleaseDestroyedObjects();
    CScoringEngine::UpdateEarly();
    EXPECT_EQ(pengine->m_state, CScoringEngine::kstateFailed);
    EXPECT_EQ(CScoringEngine::CActive(), 0);
    DropObjectRef(&pbasicEngine);
}

TEST_F(SystemicSpawn, ASitesBoxAndSpawnPointsFollowItsWorldMatrix)
{
    CSo *psite = PSpawnSite(SVec4{1000, 0, 0, 1});
    psite->SetYaw(float(M_PI / 2));
    SVec4 posMin, posMax;
    psite->m_pSystemic->GetWorldBox(&posMin, &posMax);
    const float aexpected[] = {600, -700, -100, 1100, 100, 100};
    const float aactual[] = {posMin.x, posMin.y, posMin.z, posMax.x, posMax.y, posMax.z};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(aactual[i], aexpected[i], 0.01f) << i;
    const SVec4 pos = psite->m_pSystemic->GetSlotWorldPos(m_aspawnpoint[1]);
    EXPECT_NEAR(pos.x, 1000.0f, 0.01f);
    EXPECT_NEAR(pos.y, -500.0f, 0.01f);

    psite->RequestRemove();
    EXPECT_EQ(CSystemicBinding::PFirst(), nullptr) << "a site that leaves is no longer searched";
}

TEST_F(SystemicSpawn, ACooldownStartedBeforeTheClockWentBackEndsItsLengthAfterNow)
{
    CSystemicManager *pmgr = PSpawnManager();
    const SSystemicProxyConfig *pconfig = pmgr->ProxyConfigure(0xe1, -1, -1, 7, 10.0f);
    int32_t &tick = g_frameclock.m_aclk[CLOCKK_Game].m_tick;
    tick = 50000;
    pmgr->StartCooldown(pconfig);
    tick = 1000; // the clock went back
    EXPECT_TRUE(FSystemicCooldownRunning(0xe1));
    EXPECT_FALSE(FSystemicCooldownRunning(0xe2));
    tick = 1000 + 10 * 1440 - 1;
    EXPECT_TRUE(FSystemicCooldownRunning(0xe1));
    tick = 1000 + 10 * 1440;
    EXPECT_FALSE(FSystemicCooldownRunning(0xe1)) << "re-based, not running until its old end";
    EXPECT_TRUE(SystemicCooldowns().empty()) << "an ended record goes";
}

namespace {

// Straight roads of five keys 500 apart, each along y at its x, as a pack would hold them.
struct SRoadFixture
{
    void AddRoad(float x, float z, int32_t roadk)
    {
        SRoad &road = m_aroad.emplace_back();
        road.m_roadk = roadk;
        for (int i = 0; i < 5; ++i) {
            road.m_akey[i] = {};
            road.m_akey[i].pos = {x, 500.0f * float(i), z, 1};
            road.m_akey[i].time = float(i);
            road.m_adist[i] = 500.0f * float(i);
        }
    }
    CRoadNetwork *PSpawn(std::vector<CLo *> *paploTop)
    {
        for (SRoad &road : m_aroad) {
            SRoadRecord &rec = m_arec.emplace_back();
            std::memset(&rec, 0, sizeof(rec));
            rec.m_posMin = {road.m_akey[0].pos.x, 0, road.m_akey[0].pos.z, 1};
            rec.m_posMax = {road.m_akey[0].pos.x, 2000, road.m_akey[0].pos.z, 1};
            rec.m_curve.kind = CURVEK_Linear;
            rec.m_curve.count = 5;
            rec.m_curve.keys = road.m_akey;
            rec.m_curve.dists = road.m_adist;
            rec.m_roadk = road.m_roadk;
        }
        auto *pdata = static_cast<SRoadNetworkData *>(PvCreateClassInstance(kcidRoadNetworkData, nullptr));
        pdata->m_aroad = m_arec.data();
        pdata->m_croad = int32_t(m_arec.size());
        auto *pnetwork = static_cast<CRoadNetwork *>(PLoSpawnComplete(pdata, nullptr, nullptr, nullptr));
        paploTop->push_back(pnetwork);
        pnetwork->RefreshWorldState();
        return pnetwork;
    }
    struct SRoad
    {
        SCurveKey m_akey[5];
        float m_adist[5];
        int32_t m_roadk;
    };
    std::vector<SRoad> m_aroad; // reserved so that the records' pointers stay put
    std::vector<SRoadRecord> m_arec;
    SRoadFixture()
    {
        m_aroad.reserve(8);
        m_arec.reserve(8);
    }
};

} // namespace

TEST_F(SystemicSpawn, TheRoadNetworkFindsTheNearestRoadAndTheKeysNearASegment)
{
    SRoadFixture fixture;
    fixture.AddRoad(1000, 0, ROADK_Secondary);
    fixture.AddRoad(-1000, 0, ROADK_Primary); // as near to the origin
    CRoadNetwork *pnetwork = fixture.PSpawn(&m_aploTop);
    ASSERT_EQ(PCurrentRoadNetwork(), pnetwork);

    SRoadPoint point;
    point.Reset();
    ASSERT_TRUE(pnetwork->FFindNearestRoadPoint(SVec4{0, 700, 0, 1}, 5000, kgrfRoadAll, &point));
    EXPECT_EQ(point.m_iRoad, 0) << "a tie goes to the earlier road";
    EXPECT_NEAR(point.m_pos.y, 700.0f, 0.01f);
    EXPECT_NEAR(point.m_param, 700.0f, 0.01f);
    EXPECT_EQ(point.m_length, 2000.0f);
    ASSERT_TRUE(pnetwork->FFindNearestRoadPoint(SVec4{0, 700, 0, 1}, 5000, 1 << ROADK_Primary, &point));
    EXPECT_EQ(point.m_iRoad, 1) << "only the kinds of the mask";

    SVec4 pos = {7, 7, 7, 7};
    EXPECT_FALSE(pnetwork->FNearestRoadPoint(SVec4{13000, 700, 0, 1}, 10000, kgrfRoadAll, &pos, nullptr, nullptr));
    EXPECT_EQ(pos.x, 7.0f) << "nothing written";
    EXPECT_FALSE(pnetwork->FNearestRoadPoint(SVec4{1000, 700, 0, 1}, 5000, 0, &pos, nullptr, nullptr));

    std::vector<SVec4> apos;
    pnetwork->CollectRoadKeysNearSegment(SVec4{1200, 900, 250, 1}, SVec4{1200, 900, 250, 1}, 300, &apos);
    ASSERT_EQ(apos.size(), 1u) << "a point's segment: the keys near it in the horizontal plane (335 away in space)";
    EXPECT_EQ(apos[0].y, 1000.0f);

    CLo::Destroy(pnetwork);
    std::erase(m_aploTop, pnetwork);
    g_worldmgr.ReleaseDestroyedObjects();
    EXPECT_EQ(PCurrentRoadNetwork(), nullptr);
}

TEST_F(SystemicSpawn, ARoadPoolSpawnsAlongTheRoadAheadOfTheHero)
{
    // Ahead of the hero (standing, without a view: along x) a road crosses its search segment
    // 13,164 units away.
    struct SNoView
    {
        ~SNoView() { g_worldmgr.m_pviewCur = m_pviewSaved; }
        CView *m_pviewSaved = std::exchange(g_worldmgr.m_pviewCur, nullptr);
    } noview;
    SRoadFixture fixture;
    fixture.AddRoad(13364, 50, ROADK_Secondary);
    fixture.PSpawn(&m_aploTop);
    g_pathmanager.LoadBlock(5, 0);
    g_pathmanager.AddSection(0, 1, SVec4{12600, 0, 0, 1}, SVec4{14900, 2400, 0, 1});
    CLo *pproxysite = PSpawnProxySite("proxy/riders");
    CSystemicManager *pmgr = PSpawnManager();
    pmgr->ProxyConfigure(uint64_t(HashName("proxy/riders")), -1, -1, 1 << ROADK_Secondary);
    pmgr->AddPool(0xd, SYSSPAWNK_OnRoad, 1, m_pscoring, SVec4{1, 1, 0, 0}, 0.0f, 5000.0f);
    pmgr->ConfigureSite(1, 1.0f);
    pmgr->AddEntry(uint64_t(HashName("proxy/riders")));
    pmgr->RequestAdd();

    pmgr->StageUpdate();
    ASSERT_EQ(pmgr->m_state, SYSMGRSTATE_RoadSearch);
    for (int i = 0; i < 2; ++i)
        CScoringEngine::UpdateEarly();
    pmgr->StageUpdate();
    EXPECT_EQ(pmgr->m_grfRoad, 1 << ROADK_Secondary) << "the road's kind";
    ASSERT_EQ(pmgr->m_apool[0]->m_aiActive.size(), 1u);
    SXform xform;
    static_cast<CXo *>(pproxysite)->GetMatWorld(xform);
    EXPECT_NEAR(xform.row[3].x, 13364.0f, 0.01f);
    EXPECT_NEAR(xform.row[3].y, 0.0f, 0.01f) << "the road key nearest the hero";
    EXPECT_NEAR(xform.row[3].z, 0.0f, 0.01f) << "cast down onto the path mesh";
    EXPECT_NEAR(std::fabs(xform.row[0].y), 1.0f, 0.001f) << "facing along the road";
}
