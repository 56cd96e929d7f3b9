#include "ne/core/hashname.h"
#include "ne/world/proxysite.h"
#include "ne/world/systemicmgr.h"
#include "tests/support/worldobjects.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace {

constexpr int32_t kcidSystemicManagerData = 1066;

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
