#include "ne/character/hero.h"
#include "ne/character/step.h"
#include "ne/camera/view.h"
#include "ne/core/frameclock.h"
#include "ne/core/hashname.h"
#include "ne/mission/herodestination.h"
#include "ne/mission/task.h"
#include "ne/mission/taskgraphimage.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/nav/pathmgr.h"
#include "ne/object/encounter.h"
#include "ne/object/rosterrole.h"
#include "ne/object/sysencrejectvolume.h"
#include "ne/world/proxysite.h"
#include "ne/world/roster.h"
#include "ne/world/rostermod.h"
#include "ne/world/systemicmgr.h"
#include "ne/natives/nativeblock.h"
#include "ne/script/signalargs.h"
#include "ne/script/signalhub.h"
#include "ne/script/splicecallsite.h"
#include "ne/script/splicelist.h"
#include "ne/story/rostercomponent.h"
#include "ne/world/gamemode.h"
#include "tests/support/symbolprops.h"
#include "tests/support/worldobjects.h"
#include "tools/tgc/tgc.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kcidSystemicManagerData = 1066;
constexpr int32_t kcidSpawnNpcsComponentData = 839;

// The manager and its sites under one node, whose scope the manager searches for its sites.
struct SSystemicFixture : SProxyWorldFixture
{
    CLo *PSpawnOwned(int32_t cidData, uint64_t nameid) { return PSpawn(cidData, nameid, nullptr, m_pproxy); }
    CProxyFile *m_pproxy = PNode(0x5e1, nullptr);
};

using SystemicManager = SSystemicFixture;

} // namespace

TEST_F(SystemicManager, ProxySitesJoinTheirConfigurationWhicheverIsAddedFirst)
{
    const uint64_t hashEarly = uint64_t(HashName("proxy/early")), hashLate = uint64_t(HashName("proxy/late"));
    CLo *psiteEarly = PSpawnOwned(kcidSystemicProxySiteData, hashEarly);
    ASSERT_EQ(psiteEarly->ClassId(), kcidSystemicProxySite);
    ASSERT_TRUE(psiteEarly->FAdded());

    // Made before the manager is added, as its script does while it is set up.
    CSystemicManager *pmgr = static_cast<CSystemicManager *>(PSpawnOwned(kcidSystemicManagerData, ~0ull));
    ASSERT_NE(pmgr, nullptr);
    ASSERT_EQ(pmgr->ClassId(), kcidSystemicManager);
    EXPECT_EQ(PActiveSystemicManager(), pmgr);
    pmgr->RequestRemove();
    EXPECT_EQ(PActiveSystemicManager(), nullptr);

    SSystemicProxyConfig *pconfigEarly = pmgr->ProxyConfigure(hashEarly, -1, 7);
    ASSERT_NE(pconfigEarly, nullptr);
    EXPECT_EQ(pconfigEarly->m_pbasicSite, psiteEarly) << "found by name when configured";
    EXPECT_EQ(pmgr->ProxyConfigure(hashEarly, -1, 9), nullptr) << "the first configuration stays";
    EXPECT_EQ(pmgr->PFindProxyConfig(hashEarly)->m_sysenck, 7);
    SSystemicProxyConfig *pconfigLate = pmgr->ProxyConfigure(hashLate);
    EXPECT_EQ(pconfigLate->m_pbasicSite, nullptr) << "no site of that name yet";

    pmgr->RequestAdd();
    ASSERT_EQ(PActiveSystemicManager(), pmgr);
    CLo *psiteLate = PSpawnOwned(kcidSystemicProxySiteData, hashLate);
    EXPECT_EQ(pconfigLate->m_pbasicSite, psiteLate) << "a site added later hands itself over";
    CLo::Destroy(psiteLate);
    std::erase(m_aploTop, psiteLate);
    g_worldmgr.ReleaseDestroyedObjects();
    EXPECT_EQ(pconfigLate->m_pbasicSite, nullptr) << "the configuration holds its site weakly";
}

TEST_F(SystemicManager, PoolsNeedACountOrTheResourceKindAndAScoringSetBelowIt)
{
    CSystemicManager *pmgr = static_cast<CSystemicManager *>(PSpawnOwned(kcidSystemicManagerData, ~0ull));
    CLo *pscoring = PSpawn(kcidSoData, ~0ull);
    const struct
    {
        const char *pszName;
        int32_t kind;
        int32_t cMax;
        bool fScoring;
        SVec4 vecDelay;
        bool fAdded;
        int32_t cMaxStored;
        float dtMin, dtMax;
    } acase[] = {
        {"on roads without a count", SYSSPAWNK_OnRoad, kcSystemicUnbounded, true, {4, 5, 0, 0}, false, 0, 0, 0},
        {"around the hero without a scoring set", SYSSPAWNK_RealityBubble, 3, false, {4, 5, 0, 0}, false, 0, 0, 0},
        {"resources, unbounded", SYSSPAWNK_Resource, kcSystemicUnbounded, false, {4, 5, 0, 0}, true,
         kcSystemicUnbounded, 4, 5},
        {"zero delays", SYSSPAWNK_OnRoad, 3, true, {0, 0, 0, 0}, true, 3, 0.1f, 0.1f},
        {"delays out of order", SYSSPAWNK_OnRoad, 2, true, {9, 3, 0, 0}, true, 2, 3, 9},
        {"a negative count", SYSSPAWNK_Resource, -4, false, {4, 5, 0, 0}, true, 0, 4, 5},
    };
    for (const auto &c : acase) {
        SCOPED_TRACE(c.pszName);
        const size_t cPool = pmgr->m_apool.size();
        pmgr->AddPool(0x9001, c.kind, c.cMax, c.fScoring ? pscoring : nullptr, c.vecDelay);
        ASSERT_EQ(pmgr->m_apool.size(), cPool + (c.fAdded ? 1 : 0));
        if (!c.fAdded)
            continue;
        const SSystemicPool &pool = *pmgr->m_apool.back();
        EXPECT_EQ(pool.m_cMax, c.cMaxStored);
        EXPECT_EQ(pool.m_dtDelayMin, c.dtMin);
        EXPECT_EQ(pool.m_dtDelayMax, c.dtMax);
        EXPECT_EQ(pool.m_ainstance.size(), size_t(c.cMaxStored == kcSystemicUnbounded ? 0 : c.cMaxStored));
        for (const SSystemicInstance &inst : pool.m_ainstance) {
            EXPECT_EQ(inst.m_pbasicObject, nullptr);
            EXPECT_EQ(inst.m_scramState, -1);
            EXPECT_EQ(inst.m_tickSpawn, -14400);
        }
        EXPECT_EQ(pool.m_cRecent, 8);
        EXPECT_EQ(pool.m_ahashRecent[pool.m_iRecentHead], -1);
    }
    EXPECT_GE(pmgr->m_phaseRandom, 0.0f);
    EXPECT_LT(pmgr->m_phaseRandom, 1.0f);
}

TEST_F(SystemicManager, RecentProxiesAreKeptNewestFirstAtMostEight)
{
    SSystemicPool pool;
    for (int64_t i = 1; i <= 10; ++i)
        pool.PushRecent(i);
    EXPECT_EQ(pool.m_cRecent, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(pool.m_ahashRecent[(pool.m_iRecentHead + i) % 8], 10 - i);
}

TEST_F(SystemicManager, SitesEntriesAndRulesGoToTheLastPoolsCurrentSlots)
{
    CSystemicManager *pmgr = static_cast<CSystemicManager *>(PSpawnOwned(kcidSystemicManagerData, ~0ull));
    pmgr->ConfigureSite(1, 0.5f); // no pool yet: nothing
    pmgr->AddEntry(0xe0);
    EXPECT_EQ(pmgr->m_grfSiteCurrent, 0);
    pmgr->AddPool(0x9001, SYSSPAWNK_Resource);
    const SSystemicPool &pool = *pmgr->m_apool.back();

    const struct
    {
        float probability;
        float stored;
    } aprob[] = {{2.5f, 1.0f}, {-1.0f, 0.0f}, {std::nanf(""), 0.0f}, {0.25f, 0.25f}};
    for (const auto &c : aprob) {
        pmgr->ConfigureSite(8, c.probability);
        EXPECT_EQ(pool.m_aslot[3].m_probability, c.stored) << c.probability;
    }
    pmgr->ConfigureSite(1 | 4, 0.5f);
    EXPECT_EQ(pool.m_grfSite, 1 | 4 | 8);
    pmgr->TimeOfDayRule(2); // no entry yet: nothing
    pmgr->AddEntry(0xe1, -3.0f, -1.0f);
    pmgr->AddEntry(0xe2, 2.0f, 50.0f);
    for (int bit : {0, 2}) {
        ASSERT_EQ(pool.m_aslot[bit].m_aentry.size(), 2u);
        EXPECT_EQ(pool.m_aslot[bit].m_aentry[0].m_weight, 0.0f);
        EXPECT_EQ(pool.m_aslot[bit].m_aentry[0].m_distSpacing, 0.0f);
    }
    EXPECT_TRUE(pool.m_aslot[3].m_aentry.empty()) << "no longer a current slot";

    // Rules act on the last entry; equal rules are stored once per slot.
    pmgr->TimeOfDayRule(2);
    pmgr->TimeOfDayRule(8);
    pmgr->RumorRule(4, true);
    pmgr->RumorRule(4, false);
    pmgr->LocationRule(0x30);
    const uint64_t apath[] = {0x71, ~0ull, 0x72};
    for (int i = 0; i < 5; ++i)
        pmgr->TaskRule(1, apath, 3, true);
    pmgr->TaskRule(1, apath, 3, false);
    const SSystemicSiteSlot &slot = pool.m_aslot[2];
    const SSystemicEntry &entry = slot.m_aentry.back();
    EXPECT_EQ(slot.m_agrfTimeOfDay, (std::vector<int32_t>{2, 8}));
    EXPECT_EQ(entry.m_iTimeOfDayRule, 1) << "the later rule replaces the earlier";
    ASSERT_EQ(slot.m_arumorrule.size(), 2u);
    EXPECT_EQ(entry.m_iRumorRule, 1);
    EXPECT_EQ(entry.m_iLocationRule, 0);
    ASSERT_EQ(slot.m_ataskrule.size(), 2u) << "one rule per state, flag and path";
    EXPECT_EQ(slot.m_ataskrule[0].m_cPath, 2) << "-1 names are dropped";
    EXPECT_EQ(slot.m_ataskrule[0].m_ahashPath[1], 0x72u);
    EXPECT_EQ(entry.m_cTaskRule, 4) << "a fifth task rule is dropped";
    EXPECT_EQ(entry.m_aiTaskRule[3], 0);
    EXPECT_EQ(slot.m_aentry[0].m_iTimeOfDayRule, -1) << "earlier entries keep no rule";
}

TEST_F(SystemicManager, AddingResolvesPoolGroupsAndThePoolsProxyKinds)
{
    CSystemicManager *pmgr = static_cast<CSystemicManager *>(PSpawnOwned(kcidSystemicManagerData, ~0ull));
    pmgr->RequestRemove();
    pmgr->AddPool(0xa, SYSSPAWNK_Resource);
    pmgr->ConfigureSite(2, 0.5f);
    pmgr->AddEntry(0xe1); // kind 4
    pmgr->AddEntry(0xe2); // no kind
    pmgr->AddEntry(0xe3); // not configured
    pmgr->ConfigureSite(16, 0.0f);
    pmgr->AddEntry(0xe4); // kind 9, but the slot never takes part
    pmgr->AddPool(0xb, SYSSPAWNK_Resource);
    pmgr->AddPool(0xb, SYSSPAWNK_Resource);
    const uint64_t ahash[] = {0xb, 0xc};
    pmgr->AddPoolGroup(0x6, ahash, 2, 300.0f);
    pmgr->ProxyConfigure(0xe1, 0x77, 4);
    pmgr->ProxyConfigure(0xe2, 0x77);
    pmgr->ProxyConfigure(0xe4, -1, 9);
    pmgr->ProxyConfigure(0xe2, 0x78, 5); // the first configuration stays, its group included

    pmgr->RequestAdd();
    EXPECT_EQ(pmgr->m_apool[0]->m_grfProxyKind, 1 << 4);
    EXPECT_EQ(pmgr->m_apool[0]->m_iPoolGroup, -1);
    EXPECT_EQ(pmgr->m_apool[1]->m_iPoolGroup, 0) << "the first pool of the name joins";
    EXPECT_EQ(pmgr->m_apool[2]->m_iPoolGroup, -1);
    EXPECT_EQ(pmgr->m_apoolgroup[0].m_aitem[0].m_iPool, 1);
    EXPECT_EQ(pmgr->m_apoolgroup[0].m_aitem[1].m_iPool, -1) << "no pool of that name";
    const CAry<uint64_t> *pgroup = pmgr->PProxyGroup(0x77);
    ASSERT_NE(pgroup, nullptr);
    EXPECT_EQ(std::vector<uint64_t>(pgroup->begin(), pgroup->end()), (std::vector<uint64_t>{0xe1, 0xe2}));
    EXPECT_EQ(pmgr->PProxyGroup(0x78), nullptr);
}

namespace {

// One supplied argument of a script call: its index and value bytes.
struct SArg
{
    int iArg;
    std::vector<uint8_t> ab;
};

template <class T> SArg Arg(int iArg, T t)
{
    std::vector<uint8_t> ab(sizeof(T));
    std::memcpy(ab.data(), &t, sizeof(T));
    return {iArg, ab};
}

// Calls the manager's script method as a linked script does: the arguments at the offsets of the
// method's signature, the others left out.
bool CallScript(CSystemicManager *pmgr, const char *pszName, const std::vector<SArg> &aarg)
{
    bool fResult = false;
    [&] {
    const SBuiltinSymbol *psym = PPropSym(kcidSystemicManager, pszName);
    ASSERT_NE(psym, nullptr) << pszName;
    ASSERT_NE(psym->m_pfnNative, nullptr) << pszName;
    int32_t aib[16] = {};
    ASSERT_LE(CbSpliceArgBlock(psym->m_splicetype, psym->m_pSignature, aib), 256);
    alignas(16) uint8_t abBlock[256] = {};
    uint32_t grfSupplied = 0;
    for (const SArg &arg : aarg) {
        std::memcpy(abBlock + aib[arg.iArg], arg.ab.data(), arg.ab.size());
        grfSupplied |= 1u << arg.iArg;
    }
    psym->m_pfnNative(pmgr, abBlock, grfSupplied);
    fResult = abBlock[0] != 0;
    }();
    return fResult;
}

} // namespace

TEST_F(SystemicManager, ItsScriptConfiguresItThroughItsMethodsAndProperties)
{
    CSystemicManager *pmgr = static_cast<CSystemicManager *>(PSpawnOwned(kcidSystemicManagerData, ~0ull));
    CLo *pscoring = PSpawn(kcidSoData, ~0ull);
    CallScript(pmgr, "ADD_POOL", {Arg(0, uint64_t(0xa)), Arg(1, int32_t(SYSSPAWNK_OnRoad)), Arg(2, int32_t(3)),
                                  Arg<CBasic *>(3, pscoring), Arg(4, SVec4{9, 3, 0, 0}), Arg(6, 800.0f),
                                  Arg(8, true)});
    ASSERT_EQ(pmgr->m_apool.size(), 1u);
    const SSystemicPool &pool = *pmgr->m_apool[0];
    EXPECT_EQ(pool.m_kind, SYSSPAWNK_OnRoad);
    EXPECT_EQ(pool.m_cMax, 3);
    EXPECT_EQ(pool.m_pbasicScoring, pscoring);
    EXPECT_EQ(pool.m_dtDelayMin, 3.0f);
    EXPECT_EQ(pool.m_dtDelayMax, 9.0f);
    EXPECT_EQ(pool.m_distSpacing, 0.0f) << "left out: its default";
    EXPECT_EQ(pool.m_radiusSearch, 800.0f);
    EXPECT_FALSE(pool.m_fDuringWarp);
    EXPECT_TRUE(pool.m_fNoExclusion);

    CallScript(pmgr, "CONFIGURE_SITE", {Arg(0, int32_t(4))});
    EXPECT_EQ(pool.m_aslot[2].m_probability, 1.0f) << "the default probability";
    CallScript(pmgr, "ADD_ENTRY", {Arg(0, uint64_t(0xe1)), Arg(2, 40.0f)});
    ASSERT_EQ(pool.m_aslot[2].m_aentry.size(), 1u);
    EXPECT_EQ(pool.m_aslot[2].m_aentry[0].m_weight, 1.0f);
    EXPECT_EQ(pool.m_aslot[2].m_aentry[0].m_distSpacing, 40.0f);

    const uint64_t apath[] = {0x71, 0x72};
    CSpliceList *plist = PSpliceListNew(2, apath, kVarkOid, CSpliceList::kModeOwned);
    ASSERT_NE(plist, nullptr);
    plist->Retain();
    CallScript(pmgr, "NOT_TASK_RULE", {Arg(0, int32_t(2)), Arg<CSpliceList *>(1, plist)});
    CallScript(pmgr, "ADD_POOL_GROUP", {Arg(0, uint64_t(0x6)), Arg<CSpliceList *>(1, plist), Arg(2, 25.0f)});
    plist->Release();
    const SSystemicSiteSlot &slot = pool.m_aslot[2];
    ASSERT_EQ(slot.m_ataskrule.size(), 1u);
    EXPECT_EQ(slot.m_ataskrule[0].m_tgts, 2);
    EXPECT_FALSE(slot.m_ataskrule[0].m_fMustEqual);
    EXPECT_EQ(slot.m_ataskrule[0].m_cPath, 2);
    ASSERT_EQ(pmgr->m_apoolgroup.size(), 1u);
    EXPECT_EQ(pmgr->m_apoolgroup[0].m_aitem.size(), 2u);
    EXPECT_EQ(pmgr->m_apoolgroup[0].m_distSpacing, 25.0f);

    CallScript(pmgr, "NO_RUMOR_AVAILABLE_RULE", {Arg(0, int32_t(0x30))});
    CallScript(pmgr, "LOCATION_RULE", {Arg(0, int32_t(0x5))});
    CallScript(pmgr, "TIME_OF_DAY_RULE", {Arg(0, int32_t(0x9))});
    EXPECT_EQ(slot.m_arumorrule.at(0).m_grfCrier, 0x30);
    EXPECT_FALSE(slot.m_arumorrule.at(0).m_fMustBeAvailable);
    EXPECT_EQ(slot.m_agrfLocation, (std::vector<int32_t>{0x5}));
    EXPECT_EQ(slot.m_agrfTimeOfDay, (std::vector<int32_t>{0x9}));

    CallScript(pmgr, "CONFIGURE_PROXY", {Arg(0, uint64_t(0xe1)), Arg(2, int32_t(11)), Arg(4, 30.0f)});
    const SSystemicProxyConfig *pconfig = pmgr->PFindProxyConfig(0xe1);
    ASSERT_NE(pconfig, nullptr);
    EXPECT_EQ(pconfig->m_hashGroup, -1);
    EXPECT_EQ(pconfig->m_sysenck, 11);
    EXPECT_EQ(pconfig->m_grfRoad, 7);
    EXPECT_EQ(pconfig->m_dtCooldown, 30.0f);
    EXPECT_TRUE(pconfig->m_fLeaveOnScram);
    EXPECT_TRUE(pconfig->m_fCountsTowardThresholds);

    EXPECT_EQ(ReadProp<int32_t>(kcidSystemicManager, pmgr, "UNSPAWN_SYSTEMICS_NPC_THRESHOLD"), kcSystemicUnbounded);
    EXPECT_TRUE(FWriteProp<int32_t>(kcidSystemicManager, pmgr, "SUPPRESS_NEW_SYSTEMICS_NPC_THRESHOLD", 20));
    EXPECT_TRUE(FWriteProp<float>(kcidSystemicManager, pmgr, "SCRAM_MIN_DISTANCE", 1200.0f));
    EXPECT_TRUE(FWriteProp<float>(kcidSystemicManager, pmgr, "SYSTEMIC_MIN_SPACING", 60.0f));
    EXPECT_EQ(pmgr->SUPPRESS_NEW_SYSTEMICS_NPC_THRESHOLD, 20);
    EXPECT_EQ(pmgr->SCRAM_MIN_DISTANCE, 1200.0f);
    EXPECT_EQ(pmgr->SYSTEMIC_MIN_SPACING, 60.0f);
}

namespace {

// A hero that may meet systemic encounters (or not), the game mode and the game clock, put back
// afterwards.
struct SSystemicHeroFixture : SSystemicFixture
{
    SSystemicHeroFixture()
    {
        g_pfnFHeroHasAbility = [](int32_t ability) { return s_fAbility && ability == 250; };
        g_pHero = PSpawn(kcidSoData, ~0ull);
        ClearSystemicCooldowns();
        // The hero stands on loaded navigation, which pool turns outside warps need.
        g_pathmanager.LoadBlock(0, 0);
        g_pathmanager.AddSection(0, 1, SVec4{0, 0, 0, 1}, SVec4{100, 100, 0, 1});
    }
    ~SSystemicHeroFixture() override
    {
        g_pathmanager.Clear();
        g_pHero = nullptr;
        g_pfnFHeroHasAbility = m_pfnSaved;
        g_gamemodeCurrent = m_gamemodeSaved;
        g_frameclock.m_aclk[CLOCKK_Game].m_tick = m_tickSaved;
        ClearSystemicCooldowns();
    }

    static inline bool s_fAbility = true;
    bool (*m_pfnSaved)(int32_t) = g_pfnFHeroHasAbility;
    const uint8_t m_gamemodeSaved = g_gamemodeCurrent;
    const int32_t m_tickSaved = g_frameclock.m_aclk[CLOCKK_Game].m_tick;
};

using SystemicCycle = SSystemicHeroFixture;

} // namespace

TEST_F(SystemicCycle, TheManagerRunsOnlyForAHeroThatMeetsSystemicsOutsideNewGamePlusAndPausesInCoop)
{
    const struct
    {
        const char *pszName;
        bool fHero, fAbility;
        uint8_t gamemode;
        int32_t stateAdded, stateAfterFrame;
    } acase[] = {
        {"a hero with the ability", true, true, kGamemodeStory, SYSMGRSTATE_Idle, SYSMGRSTATE_Idle},
        {"without the ability", true, false, kGamemodeStory, SYSMGRSTATE_Disabled, SYSMGRSTATE_Disabled},
        {"without a hero", false, true, kGamemodeStory, SYSMGRSTATE_Disabled, SYSMGRSTATE_Disabled},
        {"in New Game Plus", true, true, kGamemodeNewGamePlus, SYSMGRSTATE_Disabled, SYSMGRSTATE_Disabled},
        {"in the co-op mode", true, true, kGamemodeSagewind, SYSMGRSTATE_Idle, SYSMGRSTATE_CoopPaused},
    };
    CLo *pheroSaved = g_pHero;
    for (const auto &c : acase) {
        SCOPED_TRACE(c.pszName);
        s_fAbility = c.fAbility;
        g_pHero = c.fHero ? pheroSaved : nullptr;
        g_gamemodeCurrent = c.gamemode;
        CSystemicManager *pmgr = static_cast<CSystemicManager *>(PSpawnOwned(kcidSystemicManagerData, ~0ull));
        EXPECT_EQ(pmgr->m_state, c.stateAdded);
        EXPECT_TRUE(pmgr->m_stageclient.FRegistered()) << "in the frame's stage list while added";
        pmgr->StageUpdate();
        EXPECT_EQ(pmgr->m_state, c.stateAfterFrame);
        pmgr->RequestRemove();
        EXPECT_EQ(pmgr->m_state, SYSMGRSTATE_Removed);
        EXPECT_FALSE(pmgr->m_stageclient.FRegistered());
        DestroyAll();
    }
    s_fAbility = true;
}

TEST_F(SystemicCycle, PoolsTakeTurnsInOrderOnceTheirRestIsOverAndOnlyOutsideWarps)
{
    CSystemicManager *pmgr = static_cast<CSystemicManager *>(PSpawnOwned(kcidSystemicManagerData, ~0ull));
    pmgr->RequestRemove();
    CLo *pscoring = PSpawn(kcidSoData, ~0ull);
    pmgr->AddPool(0xa, SYSSPAWNK_Resource, 4);                             // never takes turns
    pmgr->AddPool(0xb, SYSSPAWNK_OnRoad, 0, pscoring, SVec4{2, 2, 0, 0}); // full at once
    pmgr->AddPool(0xc, SYSSPAWNK_RealityBubble, 2, pscoring, SVec4{2, 2, 0, 0}, 0, 15000, true);
    pmgr->AddPool(0xd, SYSSPAWNK_RealityBubble, 0, pscoring, SVec4{1, 3, 0, 0});
    pmgr->RequestAdd();
    ASSERT_EQ(pmgr->m_state, SYSMGRSTATE_Idle);
    int32_t &tick = g_frameclock.m_aclk[CLOCKK_Game].m_tick;
    tick = 1000;
    for (const auto &ppool : pmgr->m_apool)
        ppool->m_tickNextTurn = TICK_NEVER;

    EXPECT_EQ(pmgr->PickNextPool(), 1);
    pmgr->StageUpdate();
    EXPECT_EQ(pmgr->m_state, SYSMGRSTATE_Idle) << "a full pool ends its turn at once";
    EXPECT_EQ(pmgr->m_iPoolPrevious, 1);
    EXPECT_EQ(pmgr->m_iPoolCurrent, -1);
    EXPECT_EQ(pmgr->m_apool[1]->m_tickNextTurn, 1000 + 2 * 1440) << "it rests for its delay";

    pmgr->StageUpdate();
    EXPECT_EQ(pmgr->m_iPoolPrevious, 3) << "the during-warp pool waits for a warp";
    const int32_t tickNext = pmgr->m_apool[3]->m_tickNextTurn;
    EXPECT_GE(tickNext, 1000 + 1440);
    EXPECT_LE(tickNext, 1000 + 3 * 1440);
    EXPECT_EQ(pmgr->PickNextPool(), -1) << "every other pool still rests";
    pmgr->m_apool[1]->m_tickNextTurn = INT32_MAX;
    tick = tickNext;
    EXPECT_EQ(pmgr->PickNextPool(), 3) << "its rest is over";
}

TEST_F(SystemicCycle, ReleasingAnEngagedInstanceStartsItsProxysCooldownOrItsWholeGroups)
{
    CSystemicManager *pmgr = static_cast<CSystemicManager *>(PSpawnOwned(kcidSystemicManagerData, ~0ull));
    pmgr->ProxyConfigure(0xe1, 0x77, -1, 7, 10.0f);
    pmgr->ProxyConfigure(0xe2, 0x77, -1, 7, 20.0f);
    pmgr->ProxyConfigure(0xe3, -1, -1, 7, 0.0f); // no cooldown
    pmgr->ProxyConfigure(0xe4, -1, -1, 7, 5.0f);
    pmgr->AddPool(0xa, SYSSPAWNK_Resource, 4);
    SSystemicPool &pool = *pmgr->m_apool[0];
    g_frameclock.m_aclk[CLOCKK_Game].m_tick = 100;
    const struct
    {
        int64_t hashProxy;
        int32_t engagement;
    } ainst[] = {{0xe4, 1}, {0xe3, 3}, {0xe1, 2}, {0xe4, 5}};
    for (int i = 0; i < 4; ++i) {
        pool.m_ainstance[size_t(i)].m_hashProxy = ainst[i].hashProxy;
        pool.m_ainstance[size_t(i)].m_engagement = ainst[i].engagement;
        pool.m_ainstance[size_t(i)].m_scramState = 0;
        pool.m_aiActive.push_back(i);
    }
    pmgr->ClearInstances();
    EXPECT_TRUE(pool.m_aiActive.empty());
    EXPECT_EQ(pool.m_ainstance[0].m_scramState, -1);
    std::vector<std::pair<uint64_t, int32_t>> aend;
    for (const SSystemicCooldown &cooldown : SystemicCooldowns())
        aend.push_back({cooldown.m_hashProxy, cooldown.m_tickEnd});
    std::sort(aend.begin(), aend.end());
    EXPECT_EQ(aend, (std::vector<std::pair<uint64_t, int32_t>>{
                        {0xe1, 100 + 10 * 1440}, {0xe2, 100 + 20 * 1440}, {0xe4, 100 + 5 * 1440}}))
        << "the group's proxies all cool down; an unengaged instance and a proxy without cooldown start none";
}

TEST_F(SystemicCycle, AFullCooldownTableMakesRoomByTheRecordThatEndsLast)
{
    CSystemicManager *pmgr = static_cast<CSystemicManager *>(PSpawnOwned(kcidSystemicManagerData, ~0ull));
    g_frameclock.m_aclk[CLOCKK_Game].m_tick = 0;
    for (uint64_t i = 0; i < 32; ++i) {
        const SSystemicProxyConfig *pconfig = pmgr->ProxyConfigure(0x100 + i, -1, -1, 7, 100.0f + float(i));
        pmgr->StartCooldown(pconfig);
    }
    ASSERT_EQ(SystemicCooldowns().size(), 32u);
    pmgr->StartCooldown(pmgr->PFindProxyConfig(0x100)); // still running: nothing changes
    EXPECT_EQ(SystemicCooldowns().size(), 32u);
    pmgr->StartCooldown(pmgr->ProxyConfigure(0x200, -1, -1, 7, 50.0f));
    ASSERT_EQ(SystemicCooldowns().size(), 32u);
    bool fLastGone = true, fNewIn = false;
    for (const SSystemicCooldown &cooldown : SystemicCooldowns()) {
        fLastGone &= cooldown.m_hashProxy != 0x11f;
        fNewIn |= cooldown.m_hashProxy == 0x200;
    }
    EXPECT_TRUE(fLastGone) << "the record that ends last makes room";
    EXPECT_TRUE(fNewIn);
}

namespace {

// A manager with one resource pool of three records; its instances are proxy-file nodes whose
// child is a placed object.
struct SSystemicInstanceFixture : SSystemicHeroFixture
{
    SSystemicInstanceFixture()
    {
        m_pmgr->ProxyConfigure(0xe1, -1, -1, 7, 10.0f, false, /*fLeaveOnScram*/ false);
        m_pmgr->ProxyConfigure(0xe2, -1, -1, 7, 10.0f);
        m_pmgr->AddPool(0xa, SYSSPAWNK_Resource, 3, nullptr, SVec4{4, 5, 0, 0}, 0.0f, 1e9f);
        g_frameclock.m_aclk[CLOCKK_Game].m_tick = 1000;
    }
    // Sets up the next free record for a new node of the proxy; its index.
    int32_t Spawn(int64_t hashProxy, bool fChild = true)
    {
        SSystemicPool &pool = Pool();
        const int32_t iInstance = int32_t(pool.m_aiActive.size());
        CProxyFile *pnode = PNode(0x900 + uint64_t(m_approxy.size()), nullptr);
        pool.m_ainstance[size_t(iInstance)].Init(hashProxy, pnode, nullptr, -1, -1);
        pool.m_aiActive.push_back(iInstance);
        if (fChild)
            m_pmgr->SetXoRoot(pnode, PSpawn(kcidSoData, ~0ull));
        return iInstance;
    }
    // An instance whose node holds one encounter at the position.
    int32_t SpawnWithEncounter(int64_t hashProxy, int32_t kind, const SVec4 &pos)
    {
        SSystemicPool &pool = Pool();
        const int32_t iInstance = int32_t(pool.m_aiActive.size());
        CProxyFile *pnode = PNode(0x900 + uint64_t(m_approxy.size()), nullptr);
        CLo *pencounter = PSpawn(kcidEncounterData, ~0ull, nullptr, pnode);
        static_cast<CXo *>(pencounter)->SetPosWorld(pos);
        pool.m_ainstance[size_t(iInstance)].Init(hashProxy, pnode, nullptr, -1, kind);
        pool.m_aiActive.push_back(iInstance);
        return iInstance;
    }
    CSysencRejectVolume *PSpawnVolume(const SVec4 &pos, float halfExtent)
    {
        auto *pvolume = static_cast<CSysencRejectVolume *>(PSpawn(kcidSysencRejectVolumeData, ~0ull));
        pvolume->m_vecHalfExtents = {halfExtent, halfExtent, halfExtent, 0};
        pvolume->SetPosWorld(pos);
        return pvolume;
    }
    static constexpr int32_t kcidEncounterData = 888;
    static constexpr int32_t kcidSysencRejectVolumeData = 901;
    SSystemicPool &Pool() { return *m_pmgr->m_apool[0]; }
    SSystemicInstance &Instance(int32_t i) { return Pool().m_ainstance[size_t(i)]; }

    CSystemicManager *m_pmgr = static_cast<CSystemicManager *>(PSpawnOwned(kcidSystemicManagerData, ~0ull));
};

using SystemicInstances = SSystemicInstanceFixture;

} // namespace

TEST_F(SystemicInstances, ATurnReleasesTheChildlessTheGoneAndAfterSixSecondsTheFar)
{
    const int32_t iChildless = Spawn(0xe2, false);
    const int32_t iVanishing = Spawn(0xe1);
    const int32_t iLeaving = Spawn(0xe2);
    EXPECT_EQ(Instance(iLeaving).m_scramState, 0);
    EXPECT_EQ(Instance(iLeaving).m_tickSpawn, 1000);

    const CBasic *pobjVanishing = Instance(iVanishing).m_pbasicObject;
    const CBasic *pobjLeaving = Instance(iLeaving).m_pbasicObject;
    EXPECT_TRUE(m_pmgr->ScramObject(pobjVanishing));
    EXPECT_EQ(Instance(iVanishing).m_scramState, 2) << "a proxy that may not leave vanishes at once";
    EXPECT_TRUE(m_pmgr->ScramObject(pobjLeaving));
    EXPECT_EQ(Instance(iLeaving).m_scramState, 1);
    EXPECT_FALSE(m_pmgr->ScramObject(m_pproxy)) << "no instance spawned it";

    Pool().UpdateInstances(m_pmgr, 0);
    EXPECT_TRUE(Pool().m_aiActive.empty()) << "childless and gone (the leaving one once its rosters are idle)";
    for (int32_t i : {iChildless, iVanishing, iLeaving}) {
        EXPECT_EQ(Instance(i).m_scramState, -1);
        EXPECT_EQ(Instance(i).m_pbasicObject, nullptr);
    }

    // Distance: the hero is always at least the search radius away when it is 0.
    Pool().m_radiusSearch = 0.0f;
    const int32_t iFar = Spawn(0xe2);
    int32_t &tick = g_frameclock.m_aclk[CLOCKK_Game].m_tick;
    for (const auto &[dtick, fKept] : {std::pair{8639, true}, std::pair{8640, false}}) {
        tick = 1000 + dtick;
        Pool().UpdateInstances(m_pmgr, 0);
        EXPECT_EQ(Pool().m_aiActive.size(), fKept ? 1u : 0u) << dtick << " ticks after its spawn";
    }
    EXPECT_EQ(Instance(iFar).m_scramState, -1);
}

TEST_F(SystemicInstances, ScriptCallsFindTheInstanceOfTheirObject)
{
    const int32_t i = Spawn(0xe2, false);
    CBasic *pobj = Instance(i).m_pbasicObject;
    CLo *proot = PSpawn(kcidSoData, ~0ull);
    CallScript(m_pmgr, "SET_XO_ROOT_FOR_SYSTEMIC", {Arg<CBasic *>(0, pobj), Arg<CBasic *>(1, proot)});
    EXPECT_EQ(Instance(i).m_pbasicChild, proot);
    EXPECT_TRUE(CallScript(m_pmgr, "SCRAM_SYSTEMIC", {Arg<CBasic *>(0, pobj), Arg(1, uint64_t(0))}));
    EXPECT_EQ(Instance(i).m_scramState, 1);
    EXPECT_TRUE(CallScript(m_pmgr, "SCRAM_SYSTEMIC", {Arg<CBasic *>(0, pobj), Arg(1, uint64_t(0))}))
        << "found though already leaving";
    EXPECT_FALSE(CallScript(m_pmgr, "SCRAM_SYSTEMIC", {Arg<CBasic *>(0, proot), Arg(1, uint64_t(0))}));
}

TEST_F(SystemicInstances, ACompletedTaskOfItsProxyCompletesTheInstanceWhichCoolsDownOnRelease)
{
    const int32_t iDone = Spawn(0xe2);
    const int32_t iOther = Spawn(0xe1);
    const struct
    {
        uint64_t hashProxy;
        int32_t state;
        int32_t signal;
    } asignal[] = {{0xe2, 3, kSignalProxyTaskState}, {0xe3, 4, kSignalProxyTaskState}, {0xe2, 4, 170}};
    for (const auto &sig : asignal) {
        CSignalArgs args;
        args.args[0].AssignOid(sig.hashProxy);
        args.args[1].AssignInt(sig.state);
        args.count = 2;
        FireSignal(&g_signalhub, sig.signal, &args);
    }
    EXPECT_EQ(Instance(iDone).m_engagement, 0) << "another state, another proxy or another signal";
    g_frameclock.m_aclk[CLOCKK_Game].m_tick = 1200;
    CSignalArgs args;
    args.args[0].AssignOid(0xe2);
    args.args[1].AssignInt(4);
    args.count = 2;
    FireSignal(&g_signalhub, kSignalProxyTaskState, &args);
    EXPECT_EQ(Instance(iDone).m_engagement, 5);
    EXPECT_EQ(Instance(iDone).m_tickEngagement, 1200);
    EXPECT_EQ(Instance(iOther).m_engagement, 0);

    m_pmgr->ScramObject(Instance(iDone).m_pbasicObject);
    Pool().UpdateInstances(m_pmgr, 0);
    ASSERT_EQ(SystemicCooldowns().size(), 1u);
    EXPECT_EQ(SystemicCooldowns()[0].m_hashProxy, 0xe2u);

    EXPECT_TRUE(m_pmgr->m_listener.FIsSubscribed());
    m_pmgr->RequestRemove();
    EXPECT_FALSE(m_pmgr->m_listener.FIsSubscribed()) << "it listens only while in the world";
}

TEST_F(SystemicInstances, EncountersUnderTheNodeTakeTheProxysKindAndGiveTheInstanceItsKinds)
{
    const int32_t iBandit = SpawnWithEncounter(0xe2, 7, {300, 0, 0, 1});
    const int32_t iGuide = SpawnWithEncounter(0xe2, 17, {0, 0, 0, 1});
    const SSystemicInstance &bandit = Instance(iBandit);
    EXPECT_EQ(bandit.m_grfKind, 1 << 7);
    ASSERT_NE(bandit.m_pbasicChild, nullptr) << "without a placed child the encounter is the child";
    EXPECT_EQ(static_cast<CEncounter *>(bandit.m_pbasicChild)->m_sysenck, 7);
    EXPECT_NEAR(bandit.m_sphere.x, 300.0f, 1e-3f) << "without characters the sphere follows the child";
    EXPECT_EQ(bandit.m_sphere.w, 500.0f);
    EXPECT_EQ(Instance(iGuide).m_grfKind, 0) << "a guide animal is never rejected";
}

TEST_F(SystemicInstances, SettingAVolumesKindsScramsTheInstancesItNowRejects)
{
    m_pmgr->SCRAM_MIN_DISTANCE = 1000.0f;
    static_cast<CXo *>(g_pHero)->SetPosWorld({-5000, 0, 0, 1});
    CSysencRejectVolume *pvolume = PSpawnVolume({0, 0, 0, 1}, 100.0f);
    const struct
    {
        const char *pszName;
        int32_t kind;
        SVec4 pos;
        int32_t grfMask;
        bool fHeroNear;
        int32_t stateAfter;
    } acase[] = {
        {"a kind it rejects, its sphere meeting the volume", 7, {550, 0, 0, 1}, 1 << 7, false, 1},
        {"another kind", 8, {0, 0, 0, 1}, 1 << 7, false, 0},
        {"out of reach of the volume", 7, {700, 0, 0, 1}, 1 << 7, false, 0},
        {"the hero is near", 7, {0, 0, 0, 1}, 1 << 7, true, 0},
        {"an empty set scrams nothing", 7, {0, 0, 0, 1}, 0, false, 0},
    };
    for (const auto &c : acase) {
        SCOPED_TRACE(c.pszName);
        static_cast<CXo *>(g_pHero)->SetPosWorld(c.fHeroNear ? SVec4{-800, 0, 0, 1} : SVec4{-5000, 0, 0, 1});
        const int32_t i = SpawnWithEncounter(0xe2, c.kind, c.pos);
        EXPECT_TRUE(FWriteProp<int32_t>(kcidSysencRejectVolume, pvolume, "REJECT_SYSENC_KINDS", c.grfMask));
        EXPECT_EQ(ReadProp<int32_t>(kcidSysencRejectVolume, pvolume, "REJECT_SYSENC_KINDS"), c.grfMask);
        EXPECT_EQ(Instance(i).m_scramState, c.stateAfter);
        Pool().m_aiActive.pop_back();
        Instance(i).Release();
    }
}

TEST_F(SystemicInstances, CheckingAPositionFindsTheFirstAddedVolumeOfTheKindsThatHoldsIt)
{
    CSysencRejectVolume *pnear = PSpawnVolume({0, 0, 0, 1}, 100.0f);
    CSysencRejectVolume *pwide = PSpawnVolume({0, 0, 0, 1}, 1000.0f);
    pnear->m_grfReject = 1 << 3;
    pwide->m_grfReject = (1 << 3) | (1 << 15);
    EXPECT_EQ(CSysencRejectVolume::PFindContaining({50, 0, 0, 1}, 1 << 3), pnear);
    EXPECT_EQ(CSysencRejectVolume::PFindContaining({50, 0, 0, 1}, 1 << 15), pwide);
    EXPECT_EQ(CSysencRejectVolume::PFindContaining({500, 0, 0, 1}, 1 << 3), pwide);
    EXPECT_EQ(CSysencRejectVolume::PFindContaining({50, 0, 0, 1}, 1 << 4), nullptr);

    // The manager's script call, its arguments where the signature puts them.
    const SBuiltinSymbol *psym = PPropSym(kcidSystemicManager, "CHECK_REJECT_SYSENC_POS");
    ASSERT_NE(psym, nullptr);
    ASSERT_NE(psym->m_pfnNative, nullptr);
    int32_t aib[16] = {};
    ASSERT_LE(CbSpliceArgBlock(psym->m_splicetype, psym->m_pSignature, aib), 256);
    alignas(16) uint8_t abBlock[256] = {};
    const SVec4 pos = {500, 0, 0, 1};
    const int32_t grf = 1 << 3;
    std::memcpy(abBlock + aib[0], &pos, sizeof(pos));
    std::memcpy(abBlock + aib[1], &grf, sizeof(grf));
    psym->m_pfnNative(m_pmgr, abBlock, 3);
    CBasic *pbasicResult = nullptr;
    std::memcpy(&pbasicResult, abBlock, sizeof(pbasicResult));
    EXPECT_EQ(pbasicResult, pwide);
    NativeBlock::StoreObject(abBlock, nullptr);

    pwide->RequestRemove();
    EXPECT_EQ(CSysencRejectVolume::PFindContaining({500, 0, 0, 1}, 1 << 3), nullptr) << "removed";
}

namespace {

// The instances' fixture with a current view.
struct SSystemicViewFixture : SSystemicInstanceFixture
{
    SSystemicViewFixture() { g_worldmgr.m_pviewCur = &m_view; }
    ~SSystemicViewFixture() override { g_worldmgr.m_pviewCur = m_pviewSaved; }
    void LookFrom(float x) { m_view.SetLookAt({x, 0, 0, 1}, {x, 100, 0, 1}, 0, 0, 0); }

    CView m_view;
    CView *m_pviewSaved = g_worldmgr.m_pviewCur;
};

using SystemicView = SSystemicViewFixture;

} // namespace

TEST_F(SystemicView, TheViewsDistanceRaisesTheEngagementInOneScanAndNeverLowersIt)
{
    // The instance's sphere: centre at the origin, radius 500.
    const struct
    {
        float xView;
        int32_t levelBefore, levelAfter;
    } acase[] = {
        {2500, 0, 0}, {2000, 0, 2}, {1000, 0, 3}, {1001, 0, 2}, {1000, 1, 3}, {3000, 2, 2}, {0, 4, 4},
    };
    for (const auto &c : acase) {
        SCOPED_TRACE(testing::Message() << "view at " << c.xView << ", level " << c.levelBefore);
        LookFrom(c.xView);
        g_frameclock.m_aclk[CLOCKK_Game].m_tick = 1000;
        const int32_t i = SpawnWithEncounter(0xe2, 7, {0, 0, 0, 1});
        g_frameclock.m_aclk[CLOCKK_Game].m_tick = 2000;
        Instance(i).m_engagement = c.levelBefore;
        Instance(i).UpdateBounds();
        EXPECT_EQ(Instance(i).m_engagement, c.levelAfter);
        EXPECT_EQ(Instance(i).m_tickEngagement, c.levelAfter != c.levelBefore ? 2000 : 1000);
        Pool().m_aiActive.pop_back();
        Instance(i).m_engagement = 0; // no cooldown
        Instance(i).Release();
    }
}

// Encounters whose characters meet the hero as buddies are not approached or engaged by the view
// coming near: a buddy among the instance's characters holds the level at noticed. Enemies and
// other kinds of encounter follow the view.
TEST_F(SystemicView, BuddiesOfTheHeroHoldTheViewsEngagementAtNoticed)
{
    LookFrom(1000); // 500 from the sphere: engaged for a plain encounter
    const struct
    {
        const char *pszName;
        int32_t kind;
        int32_t herelkDefault, herelkForced, combatantk;
        int32_t levelAfter;
    } acase[] = {
        {"a buddy", 7, 0, -1, -1, 1},
        {"an independent buddy", 7, 1, -1, -1, 1},
        {"joining the hero's fights makes a buddy", 7, -1, -1, 2, 1},
        {"an enemy", 7, 2, -1, -1, 3},
        {"forced to be an enemy by its roster", 7, 0, 2, -1, 3},
        {"a buddy of a kind that meets no buddies", 17, 0, -1, -1, 3},
    };
    SRosterRoleRecord rec = {};
    rec.m_idRoleName = 1;
    for (const auto &c : acase) {
        SCOPED_TRACE(c.pszName);
        const int32_t i = SpawnWithEncounter(0xe2, c.kind, {0, 0, 0, 1});
        auto *proster = static_cast<CRoster *>(
            PSpawn(kcidRosterData, ~0ull, nullptr, static_cast<CProxyFile *>(Instance(i).m_pbasicObject)));
        CRosterRole *prole = PRosterRoleNew(proster, &rec, 0);
        proster->AddSlot(prole);
        DropObjectRef(reinterpret_cast<CBasic **>(&prole));
        CStep step;
        step.DefaultHeroRelationshipSet(c.herelkDefault);
        step.DefaultCombatantKindSet(c.combatantk);
        step.RosterEntrySet(proster->PRole(0));
        proster->PRole(0)->SetMember(&step);
        CRosterMod *pmod = nullptr;
        if (c.herelkForced != -1)
            CreateRosterMod(proster, &pmod, 0, 0, -1, -1, nullptr, nullptr, c.herelkForced, -1, nullptr, nullptr, 1);
        Instance(i).UpdateBounds();
        EXPECT_EQ(Instance(i).m_engagement, c.levelAfter);
        ReleaseRosterMod(&pmod);
        proster->PRole(0)->SetMember(nullptr);
        step.RosterEntrySet(nullptr);
        EXPECT_EQ(step.HeroRelationshipGet(), c.combatantk == 2 ? 0 : c.herelkDefault) << "its roster forces nothing now";
        Pool().m_aiActive.pop_back();
        Instance(i).m_engagement = 0;
        Instance(i).Release();
    }
}

TEST_F(SystemicView, TooManyCharactersScramInstancesFarFromTheViewWhoseProxiesCount)
{
    m_pmgr->ProxyConfigure(0xe3, -1, -1, 7, 0.0f, false, true, /*fCountsTowardThresholds*/ false);
    m_pmgr->UNSPAWN_SYSTEMICS_NPC_THRESHOLD = 0;
    LookFrom(5000);
    const int32_t iFar = SpawnWithEncounter(0xe2, 7, {0, 0, 0, 1});
    const int32_t iUncounted = SpawnWithEncounter(0xe3, 7, {0, 0, 0, 1});
    const int32_t iNear = SpawnWithEncounter(0xe2, 7, {100, 0, 0, 1});
    const std::vector<CSysencRejectVolume *> apvolumeNone;
    for (int32_t i : {iFar, iUncounted, iNear})
        Instance(i).Update(m_pmgr, apvolumeNone, {}, 0, i);
    EXPECT_EQ(Instance(iFar).m_scramState, 2) << "scrammed, and with no busy roster it is gone at once";
    EXPECT_EQ(Instance(iUncounted).m_scramState, 0);
    EXPECT_EQ(Instance(iNear).m_scramState, 0);
    m_pmgr->UNSPAWN_SYSTEMICS_NPC_THRESHOLD = kcSystemicUnbounded;
    Instance(iNear).m_sphere.x = 0.0f;
    Instance(iNear).Update(m_pmgr, apvolumeNone, {}, 0, iNear);
    EXPECT_EQ(Instance(iNear).m_scramState, 0) << "below the threshold";
}

TEST_F(SystemicView, AHeroDestinationForSystemicsScramsTheInstancesOfTheKindsThatWouldBlockIt)
{
    LookFrom(0.0f);
    Pool().m_grfProxyKind = 1 << 7; // bandits: a kind that destinations look at
    auto *pdest = static_cast<CHeroDestination *>(PSpawn(kcidHeroDestinationData, ~0ull));
    const_cast<SHeroDestinationData *>(static_cast<const SHeroDestinationData *>(pdest->m_pdata))->m_kind = 43;
    const struct
    {
        const char *pszName;
        int32_t kind;
        float xDest;
        int32_t scramState;
    } acase[] = {
        {"a kind destinations scram, 4,000 from the sphere", 7, 4500.0f, 1},
        {"the same, 5,000 from the sphere", 7, 5500.0f, 0},
        {"a kind they leave alone", 5, 600.0f, 0},
    };
    for (const auto &c : acase) {
        SCOPED_TRACE(c.pszName);
        pdest->SetPosWorld(SVec4{c.xDest, 0, 0, 1});
        const int32_t i = SpawnWithEncounter(0xe2, c.kind, SVec4{0, 0, 0, 1});
        Pool().UpdateInstances(m_pmgr, 0);
        EXPECT_EQ(Instance(i).m_scramState, c.scramState == 1 ? -1 : 0) << "a leaving instance is released at once";
        m_pmgr->ClearInstances();
    }
}

TEST_F(SystemicView, ALeavingInstanceWaitsForItsBusyRosterComponentsWhileAViewWatches)
{
    LookFrom(100000.0f);
    auto *pcomp = static_cast<CRosterComponent *>(PSpawn(kcidSpawnNpcsComponentData, ~0ull));
    m_pspawnset->m_aplo.Append(pcomp);
    pcomp->SetSpawnState(ROSTERSPAWN_Allowed);
    const int32_t i = Spawn(0xe2);
    const std::vector<CSysencRejectVolume *> apvolumeNone;

    ASSERT_TRUE(m_pmgr->ScramObject(Instance(i).m_pbasicObject));
    EXPECT_EQ(Instance(i).m_scramState, 1);
    EXPECT_TRUE(pcomp->m_fScramOrdered);
    EXPECT_EQ(pcomp->m_ruleDeferUnspawn, UNSPAWNRULE_Scram);
    EXPECT_EQ(pcomp->m_traitScramMove, 5);
    EXPECT_EQ(pcomp->m_traitScramExtra, -1);

    Pool().UpdateInstances(m_pmgr, 0);
    EXPECT_EQ(Instance(i).m_scramState, 1) << "its roster component is busy";
    g_worldmgr.m_pviewCur = nullptr;
    Instance(i).Update(m_pmgr, apvolumeNone, {}, 0, i);
    EXPECT_EQ(Instance(i).m_scramState, 2) << "nobody watches";
    Instance(i).m_scramState = 1;
    g_worldmgr.m_pviewCur = &m_view;

    pcomp->UpdateSpawnState();
    EXPECT_FALSE(pcomp->FBusy());
    Pool().UpdateInstances(m_pmgr, 0);
    EXPECT_TRUE(Pool().m_aiActive.empty()) << "gone once idle, and released on the same turn";
    EXPECT_EQ(Instance(i).m_scramState, -1);
    m_pspawnset->m_aplo[m_pspawnset->m_aplo.C() - 1] = nullptr;
}

TEST_F(SystemicInstances, TheHeroIsInsideAMissionsRejectVolumeOnlyWhileItsLiveTaskIsOfTheTypes)
{
    std::vector<uint8_t> blob;
    std::string strError;
    ASSERT_TRUE(TgcCompile("node buddy kind=8\ninst b node=buddy\nnode journal kind=1\ninst j node=journal\n"
                           "node story kind=19\ninst s node=story\nentry b\n",
                           &blob, &strError))
        << strError;
    CTaskGraphBlob graph;
    ASSERT_TRUE(graph.FLoad(blob.data(), blob.size()));
    ASSERT_TRUE(g_taskgraphmgr.Bind(graph.PImage(), graph.CbImage()));
    g_taskgraphmgr.GoLive(nullptr, 1);
    const auto iinstOf = [](const char *psz) {
        for (int i = 0; i < g_taskgraphmgr.m_cinst; ++i) {
            if (g_taskgraphmgr.m_apinst[i]->m_hash == uint64_t(HashName(psz)))
                return int16_t(i);
        }
        return int16_t(-1);
    };
    CSysencRejectVolume *pvolume = PSpawnVolume({0, 0, 0, 1}, 100.0f);
    static_cast<CXo *>(g_pHero)->SetPosWorld({50, 0, 0, 1});
    const auto fInside = [&](const char *pszProp) { return ReadProp<bool>(kcidSystemicManager, m_pmgr, pszProp); };
    const char *const pszBuddy = "IS_HERO_INSIDE_BUDDY_MISSION_SYSENC_REJECT_VOLUME";
    const char *const pszJournal = "IS_HERO_INSIDE_JOURNAL_MISSION_SYSENC_REJECT_VOLUME";
    EXPECT_FALSE(fInside(pszBuddy)) << "no task";
    EXPECT_FALSE(fInside(pszJournal));

    const struct
    {
        const char *pszInst;
        bool fBuddy, fJournal;
    } acase[] = {{"b", false, true}, {"j", true, false}, {"s", false, true}};
    for (const auto &c : acase) {
        SCOPED_TRACE(c.pszInst);
        const int16_t iinst = iinstOf(c.pszInst);
        ASSERT_GE(iinst, 0);
        pvolume->SetTaskSpan(iinst, iinst);
        EXPECT_FALSE(fInside(pszBuddy)) << "no live task object";
        auto ptask = std::make_unique<CTask>();
        ptask->BindInst(g_taskgraphmgr.m_apinst[iinst]);
        EXPECT_EQ(fInside(pszBuddy), c.fBuddy);
        EXPECT_EQ(fInside(pszJournal), c.fJournal);
        static_cast<CXo *>(g_pHero)->SetPosWorld({500, 0, 0, 1});
        EXPECT_FALSE(fInside(pszBuddy) || fInside(pszJournal)) << "outside";
        static_cast<CXo *>(g_pHero)->SetPosWorld({50, 0, 0, 1});
    }
    g_taskgraphmgr.ResetTaskGraph();
}
