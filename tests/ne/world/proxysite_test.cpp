#include "ne/character/hero.h"
#include "ne/core/hashname.h"
#include "ne/file/pack.h"
#include "ne/file/packset.h"
#include "ne/object/flavordata.h"
#include "ne/object/limitunspawn.h"
#include "ne/object/lodata.h"
#include "ne/object/so.h"
#include "ne/object/sodata.h"
#include "ne/reflect/classfactory.h"
#include "ne/script/spliceenv.h"
#include "ne/world/objectdirectory.h"
#include "ne/world/proxyfile.h"
#include "ne/world/proxysite.h"
#include "ne/world/spawnrequest.h"
#include "ne/world/spawnsetdef.h"
#include "ne/world/worldmgr.h"
#include "ne/world/worldquery.h"
#include "ne/world/worldtimer.h"
#include "tests/support/symbolprops.h"
#include "tests/support/worldobjects.h"
#include "tools/worldkit/spawnsetkit.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// A site of spawn mode 3 at the origin whose entry is a ready pack's spawn set, and a hero to
// move around it.
struct SProxySiteFixture : SWorldObjectsFixture
{
    SProxySiteFixture()
    {
        m_ppack->m_statePublic = 6;
        SSpawnSetDef *pdef = m_image.PDef();
        const uint64_t hash = uint64_t(HashName("site/entry"));
        std::memcpy(pdef->m_abHeader, &hash, sizeof(hash));
        pdef->m_ppackDefault = m_ppack;
        g_packset.RegisterEntry(reinterpret_cast<SPackNamedEntry *>(pdef));

        m_pdata = static_cast<SProxySiteData *>(PvCreateClassInstance(kcidProxySiteData, nullptr));
        m_pdata->m_ppackOwner = m_ppack;
        m_pdata->m_hashEntry = int64_t(hash);
        m_pdata->m_spawnmode = kspawnmodeDistance;
        SLoData::AddRef(m_pdata);
        m_psite = static_cast<CProxySite *>(PLoSpawnComplete(m_pdata, nullptr, nullptr, nullptr));
        m_aploTop.push_back(m_psite);
        m_psite->RequestAdd();
        m_phero = PSpawn(kcidSoData, ~0ull);
        m_pheroSaved = g_pHero;
        g_pHero = m_phero;
        g_worldmgr.EnsureCurrentView();
    }
    ~SProxySiteFixture() override
    {
        g_pHero = m_pheroSaved;
        CSo::ReleaseAllSpawned(m_psite);
        DestroyAll();
        CLimitUnspawnManager::FlushDeferred();
        g_worldmgr.ReleaseDestroyedObjects();
        FireDueWorldTimers(&g_worldmgr);
        g_packset.UnregisterEntry(reinterpret_cast<SPackNamedEntry *>(m_image.PDef()));
        m_pdata->m_ppackOwner = nullptr;
        SLoData::Release(m_pdata);
        CBasic *pbasic = m_ppack;
        DropObjectRef(&pbasic);
    }

    // The hero at x, then the frame's site pass; whether the site holds an instance after it.
    bool FInstanceAfterHeroAt(float x)
    {
        static_cast<CSo *>(m_phero)->SetPosWorld(SVec4{x, 0, 0, 0});
        g_worldmgr.UpdateProxySites();
        CLimitUnspawnManager::FlushDeferred();
        return m_psite->m_chainSet.m_psetFirst != nullptr;
    }

    CPack *m_ppack = new CPack("site/pack", 0x5173, 9);
    worldkit::CSpawnSetImage m_image{worldkit::TreeFixture(2, 2, kcidSoData)};
    SProxySiteData *m_pdata = nullptr;
    CProxySite *m_psite = nullptr;
    CLo *m_phero = nullptr;
    CLo *m_pheroSaved = nullptr;
};

using ProxySite = SProxySiteFixture;

} // namespace

TEST_F(ProxySite, DistanceSiteSpawnsInsideKeepsInTheBandAndUnspawnsBeyond)
{
    ASSERT_TRUE(m_psite->FAdded());
    ASSERT_EQ(CDistanceSites(), 1);
    EXPECT_FALSE(FInstanceAfterHeroAt(10001.0f));
    EXPECT_TRUE(FInstanceAfterHeroAt(9999.0f));
    CSpawnSet *pset = m_psite->m_chainSet.m_psetFirst;
    EXPECT_EQ(pset->m_psite, m_psite);
    EXPECT_TRUE(FInstanceAfterHeroAt(11500.0f));
    EXPECT_EQ(m_psite->m_chainSet.m_psetFirst, pset) << "the same instance stays";
    EXPECT_FALSE(FInstanceAfterHeroAt(12001.0f));
}

TEST_F(ProxySite, SecondSpawnRequestSpawnsNothing)
{
    CSpawnSet *pset = m_psite->SpawnInstance(nullptr);
    ASSERT_NE(pset, nullptr);
    EXPECT_EQ(m_psite->SpawnInstance(nullptr), nullptr);
    EXPECT_EQ(m_psite->m_chainSet.m_psetFirst, pset);
    EXPECT_EQ(m_psite->m_chainSet.m_psetLast, pset);
    EXPECT_EQ(m_psite->PFirstNode(), pset->m_approxy[0]);
}

TEST_F(ProxySite, RemovedSiteUnspawnsAtTheNextTimerFiringPoint)
{
    ASSERT_TRUE(FInstanceAfterHeroAt(0.0f));
    m_psite->RequestRemove();
    EXPECT_EQ(CDistanceSites(), 0);
    EXPECT_NE(m_psite->m_chainSet.m_psetFirst, nullptr) << "not during the removal";
    FireDueWorldTimers(&g_worldmgr);
    CLimitUnspawnManager::FlushDeferred();
    EXPECT_EQ(m_psite->m_chainSet.m_psetFirst, nullptr);
}

TEST_F(ProxySite, ClassCheckedSpawnKeepsTheRightClassAndLeavesNothingOfTheWrongOne)
{
    EXPECT_EQ(PObjectOfClassOrSub(m_psite, kcidProxySite, 0), nullptr);
    EXPECT_EQ(m_psite->m_chainSet.m_psetFirst, nullptr) << "the wrong instance was destroyed at once";
    CLo *ploRoot = PObjectOfClassOrSub(m_psite, kcidSo, 0);
    ASSERT_NE(ploRoot, nullptr);
    EXPECT_EQ(ploRoot, m_psite->m_chainSet.m_psetFirst->PRootObject());
    EXPECT_EQ(PResolveObjectRef(m_psite, 0), nullptr) << "the site already holds its instance";
}

TEST_F(ProxySite, ScriptReadsOfTheSiteFollowItsInstanceAndSpawnability)
{
    bool fList = false;
    EXPECT_TRUE(ReadObjectList(kcidProxySiteBase, m_psite, "CURRENT_INSTANCES", &fList).empty());
    EXPECT_TRUE(fList) << "an empty list, not nil";
    EXPECT_EQ(ReadProp<CLo *>(kcidProxySite, m_psite, "SINGLE_ROOT_OBJECT"), nullptr);
    EXPECT_TRUE(ReadProp<bool>(kcidProxySite, m_psite, "IS_SPAWNABLE"));
    const int64_t hashEntry = m_pdata->m_hashEntry;
    m_pdata->m_hashEntry = int64_t(HashName("site/elsewhere"));
    EXPECT_FALSE(ReadProp<bool>(kcidProxySite, m_psite, "IS_SPAWNABLE"));
    m_pdata->m_hashEntry = hashEntry;

    CSpawnSet *pset = m_psite->SpawnInstance(nullptr);
    ASSERT_NE(pset, nullptr);
    // Only the root node of the instance is listed; its child node is not.
    EXPECT_EQ(ReadObjectList(kcidProxySiteBase, m_psite, "CURRENT_INSTANCES"),
              (std::vector<CBasic *>{pset->m_approxy[0]}));
    EXPECT_EQ(ReadProp<CLo *>(kcidProxySite, m_psite, "SINGLE_ROOT_OBJECT"), pset->m_aplo[0]);
    m_pdata->m_spawnmode = kspawnmodeBoid; // a site that cannot spawn reports no root object
    EXPECT_EQ(ReadProp<CLo *>(kcidProxySite, m_psite, "SINGLE_ROOT_OBJECT"), nullptr);
    m_pdata->m_spawnmode = kspawnmodeDistance;

    const uint64_t hashFlavor = uint64_t(HashName("flavor/ember"));
    ASSERT_TRUE(FWriteProp(kcidProxySite, m_psite, "FLAVOR", hashFlavor));
    EXPECT_EQ(m_psite->m_hashFlavor, int64_t(hashFlavor));
}

TEST_F(ProxySite, NodeReadsGiveTheirObjectsAndTheSiteOnlyAtTheTopOfTheInstance)
{
    CSpawnSet *pset = m_psite->SpawnInstance(nullptr);
    ASSERT_NE(pset, nullptr);
    CProxyFile *pproxyTop = pset->m_approxy[0];
    CProxyFile *pproxyInner = pset->m_approxy[1];
    std::vector<CBasic *> aplo(pset->m_aplo.begin(), pset->m_aplo.end());
    ASSERT_EQ(aplo.size(), 4u);

    EXPECT_EQ(ReadProp<CLo *>(kcidProxyFile, pproxyTop, "PROXY_SITE"), m_psite);
    EXPECT_EQ(ReadProp<CLo *>(kcidProxyFile, pproxyInner, "PROXY_SITE"), nullptr);
    EXPECT_EQ(ReadProp<CLo *>(kcidProxyFile, pproxyInner, "ROOT_OBJECT"), aplo[2]);
    EXPECT_EQ(ReadObjectList(kcidProxyFile, pproxyInner, "ROOT_OBJECTS"), (std::vector<CBasic *>{aplo[2]}));
    EXPECT_EQ(ReadObjectList(kcidProxyFile, pproxyTop, "OBJECTS"), (std::vector<CBasic *>{aplo[0], aplo[1]}));
    EXPECT_EQ(ReadObjectList(kcidProxyFile, pproxyInner, "OBJECTS"),
              (std::vector<CBasic *>{aplo[2], aplo[3]}));

    // A despawned object leaves a null slot, which the lists skip; its child goes with a root.
    // The inner node lives only as long as something counts it: once its last object is gone it
    // would go too, so the test holds it as a script holding the node would.
    ++pproxyInner->refcount;
    CLo::Destroy(static_cast<CLo *>(aplo[3]));
    g_worldmgr.ReleaseDestroyedObjects();
    ASSERT_EQ(pset->m_aplo[3], nullptr);
    EXPECT_EQ(ReadObjectList(kcidProxyFile, pproxyInner, "OBJECTS"), (std::vector<CBasic *>{aplo[2]}));
    CLo::Destroy(static_cast<CLo *>(aplo[2]));
    g_worldmgr.ReleaseDestroyedObjects();
    ASSERT_EQ(pset->m_aplo[2], nullptr);
    EXPECT_EQ(ReadProp<CLo *>(kcidProxyFile, pproxyInner, "ROOT_OBJECT"), nullptr);
    bool fList = false;
    EXPECT_TRUE(ReadObjectList(kcidProxyFile, pproxyInner, "ROOT_OBJECTS", &fList).empty());
    EXPECT_TRUE(fList) << "an empty list, not nil";
    EXPECT_EQ(ReadObjectList(kcidProxyFile, pproxyTop, "ROOT_OBJECTS"), (std::vector<CBasic *>{aplo[0]}));
    ReleaseCounted(pproxyInner);
    EXPECT_EQ(pset->m_approxy[1], nullptr) << "the node left the set with its last reference";
}

TEST_F(ProxySite, ScriptUnspawnsEndTheInstanceAtOnceOrWithItsObjects)
{
    const struct
    {
        int32_t cid;
        const char *pszName;
        bool fOnNode; // called on the inner node of the instance, not the site
        bool fGoneAtOnce;
    } acase[] = {
        {kcidProxySiteBase, "UNSPAWN_ALL", false, true},
        {kcidProxyFile, "UNSPAWN_INSTANCE", true, true},
        {kcidProxySiteBase, "DEFER_UNSPAWN_ALL", false, false},
    };
    for (const auto &c : acase) {
        CSpawnSet *pset = m_psite->SpawnInstance(nullptr);
        ASSERT_NE(pset, nullptr) << c.pszName;
        std::vector<CLo *> aplo(pset->m_aplo.begin(), pset->m_aplo.end());
        CBasic *pbasic = c.fOnNode ? static_cast<CBasic *>(pset->m_approxy[1]) : m_psite;
        ASSERT_TRUE(FCallNoArgs(c.cid, pbasic, c.pszName)) << c.pszName;
        EXPECT_EQ(m_psite->m_chainSet.m_psetFirst == nullptr, c.fGoneAtOnce) << c.pszName;
        CLimitUnspawnManager::FlushDeferred();
        EXPECT_EQ(m_psite->m_chainSet.m_psetFirst, nullptr) << c.pszName;
        for (CLo *plo : aplo)
            EXPECT_TRUE(plo->FDestroying()) << c.pszName;
        g_worldmgr.ReleaseDestroyedObjects();
    }
}

TEST_F(ProxySite, SpawnsFromTheSitesOwnDefinitionTakeItsEntryAndChain)
{
    SXform xf = g_xformIdentity;
    xf.row[3] = {100, 0, 0, 1};
    CSpawnSet *psetAt = CSo::PSpawnSetAt(m_psite, &xf, nullptr);
    ASSERT_NE(psetAt, nullptr);
    EXPECT_EQ(psetAt->m_psite, m_psite);
    ASSERT_NE(PXo(psetAt->PRootObject()), nullptr);
    EXPECT_FLOAT_EQ(PXo(psetAt->PRootObject())->m_pos.x, 101.0f) << "placed by the transform";
    CSpawnSet *psetFrom = CSo::PSpawnSetFromDefinition(m_psite, nullptr, -1, nullptr, nullptr);
    ASSERT_NE(psetFrom, nullptr) << "unlike a site's own spawn, it does not ask for a free chain";
    EXPECT_EQ(m_psite->m_chainSet.m_psetFirst, psetAt);
    EXPECT_EQ(m_psite->m_chainSet.m_psetLast, psetFrom);
    EXPECT_EQ(CSo::PSpawnSetAt(m_phero, &xf, nullptr), nullptr) << "a definition that names no entry";
}

TEST_F(ProxySite, FlavorOfTheSiteIsAppliedToTheRootObjectOnly)
{
    const uint64_t hashEmber = uint64_t(HashName("flavor/ember"));
    SFlavorData flavor;
    flavor.m_cid = kcidFlavorData;
    flavor.m_nameid = hashEmber;
    flavor.m_cidFilter = kcidSo;
    SLoadable *pslot = &flavor;
    const SObjectDirectoryEntry entry = {int64_t(hashEmber), &pslot};
    CObjectDirectory dir;
    dir.m_aentry = &entry;
    dir.m_c = 1;
    // The spawned objects' definitions name the flavor in their definition table.
    CSpawnSet *pset = m_psite->SpawnInstance(nullptr);
    ASSERT_NE(pset, nullptr);
    SSoData *apdata[2];
    for (int i = 0; i < 2; ++i) {
        apdata[i] = const_cast<SSoData *>(static_cast<const CSo *>(pset->m_aplo[i])->PSoData());
        apdata[i]->m_pdirDefinitions = &dir;
    }
    CSo::ReleaseAllSpawned(m_psite);
    g_worldmgr.ReleaseDestroyedObjects();

    for (int64_t hashFlavor : {int64_t(-1), int64_t(hashEmber)}) {
        m_psite->SetFlavor(uint64_t(hashFlavor));
        pset = m_psite->SpawnInstance(nullptr);
        ASSERT_NE(pset, nullptr);
        const CSo *psoRoot = static_cast<const CSo *>(pset->PRootObject());
        EXPECT_EQ(psoRoot->LastFlavorId(), hashFlavor);
        EXPECT_EQ(static_cast<const CSo *>(pset->m_aplo[1])->LastFlavorId(), -1) << "only the root takes it";
        CSo::ReleaseAllSpawned(m_psite);
        g_worldmgr.ReleaseDestroyedObjects();
    }
    for (SSoData *pdata : apdata)
        pdata->m_pdirDefinitions = nullptr;
}

TEST_F(ProxySite, SiteSpawningWithItselfHandsItsTaskSpanToTheRootObjectsOnly)
{
    m_pdata->m_spawnmode = kspawnmodeOnSpawn;
    const struct
    {
        int16_t iFirst, iLast;
    } acase[] = {{3, 4}, {-1, -1}};
    for (const auto &c : acase) {
        SCOPED_TRACE(c.iFirst);
        m_psite->SetTaskSpan(c.iFirst, c.iLast);
        CSpawnSet *pset = m_psite->SpawnInstance(nullptr);
        ASSERT_NE(pset, nullptr);
        for (CLo *plo : pset->m_aplo) {
            const bool fRoot = !plo->m_pParent;
            EXPECT_EQ(plo->m_iFirstTask, fRoot ? c.iFirst : -1);
            EXPECT_EQ(plo->m_iLastTask, fRoot ? c.iLast : -1);
            // A root linked to a task starts removed until its task's state reaches it.
            EXPECT_EQ(plo->FRemoved(), fRoot && c.iFirst != -1);
        }
        CSo::ReleaseAllSpawned(m_psite);
        g_worldmgr.ReleaseDestroyedObjects();
    }
    m_psite->SetTaskSpan(-1, -1);
    m_pdata->m_spawnmode = kspawnmodeDistance;
}

TEST_F(ProxySite, SiteResolvesToTheFirstObjectOfItsInstanceInLookUpsAndQueries)
{
    const auto query = [] {
        CAry<CLo *> aryplo;
        EXPECT_TRUE(g_worldmgr.QueryObjectsByClass(QUERYF_Anywhere | QUERYF_AnyOwner | QUERYF_ResolveProxySite,
                                                   kcidProxySite, nullptr, nullptr, &aryplo));
        return std::vector<CLo *>(aryplo.begin(), aryplo.end());
    };
    EXPECT_EQ(PResolveProxySite(m_psite), nullptr); // stands for nothing yet
    EXPECT_TRUE(query().empty()) << "a site that resolves to nothing is dropped";
    EXPECT_EQ(PResolveProxySite(m_phero), m_phero);
    EXPECT_EQ(PResolveProxySite(nullptr), nullptr);

    CSpawnSet *pset = m_psite->SpawnInstance(nullptr);
    ASSERT_NE(pset, nullptr);
    EXPECT_EQ(PResolveProxySite(m_psite), pset->m_aplo[0]);
    EXPECT_EQ(query(), (std::vector<CLo *>{pset->m_aplo[0]}));
}

TEST_F(ProxySite, AnActionMatchesItsClassRangeWithEveryTagInSomeEnvironment)
{
    // Two script environments on one object, each with one tag; the classes outlive the object.
    static const uint64_t s_atagA[] = {0xa1}, s_atagB[] = {0xb2};
    static SpliceClass clsA, clsB;
    clsA.m_atag = s_atagA, clsA.m_ctag = 1;
    clsB.m_atag = s_atagB, clsB.m_ctag = 1;
    CLo *plo = PSpawn(kcidSoData, ~0ull);
    plo->PushSpliceEnv(PSpliceEnvNew(&clsA, plo, nullptr));
    plo->PushSpliceEnv(PSpliceEnvNew(&clsB, plo, nullptr));
    const int64_t atagBoth[] = {0xa1, 0xb2}, atagMissing[] = {0xa1, 0xc3};
    const struct
    {
        const char *pszName;
        int32_t cid;
        const int64_t *atag;
        int32_t ctag;
        bool fMatches;
    } acase[] = {
        {"its own class, no tags", kcidSo, nullptr, 0, true},
        {"an ancestor class", kcidXo, nullptr, 0, true},
        {"a class below it", kcidProxySite, nullptr, 0, false},
        {"tags spread over its environments", kcidSo, atagBoth, 2, true},
        {"one tag missing", kcidSo, atagMissing, 2, false},
    };
    for (const auto &c : acase) {
        SCOPED_TRACE(c.pszName);
        SSpawnAction action;
        action.m_cid = c.cid;
        action.m_atag = c.atag;
        action.m_ctag = c.ctag;
        EXPECT_EQ(CProxySite::FMatchesAction(plo, action), c.fMatches);
    }
    EXPECT_FALSE(CProxySite::FMatchesAction(nullptr, SSpawnAction{}));
}

TEST_F(ProxySite, InstanceWhoseFirstNodeIsMissingResolvesAndListsWithoutIt)
{
    // Node 0 has no data and node 1 becomes a second root: node 1's objects keep the set alive
    // while its first node entry stays null. The records are read in place, so they stay so.
    auto *anode = const_cast<SSpawnNodeRecord *>(m_image.PDef()->m_anode);
    anode[0].m_ppproxydata = nullptr;
    anode[1].m_iParent = -1;
    CSpawnSet *pset = m_psite->SpawnInstance(nullptr);
    ASSERT_NE(pset, nullptr);
    ASSERT_EQ(pset->m_approxy[0], nullptr);
    ASSERT_NE(pset->m_approxy[1], nullptr);
    EXPECT_EQ(PResolveProxySite(m_psite), nullptr);
    EXPECT_EQ(m_psite->PFirstNode(), nullptr);
    EXPECT_EQ(m_psite->PSingleRootObject(), nullptr);
    EXPECT_EQ(ReadObjectList(kcidProxySiteBase, m_psite, "CURRENT_INSTANCES"),
              (std::vector<CBasic *>{pset->m_approxy[1]}));
}

TEST_F(ProxySite, SiteSpawningWithItselfRegistersItsSetWithThePacksRootSet)
{
    // The pack's root set, spawned from the same definition, with its ranges.
    const SSpawnSetDef *pdef = m_image.PDef();
    CSpawnSet *psetRoot = PSpawnFromSpawnSet(pdef, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, -1,
                                             nullptr, nullptr);
    ASSERT_NE(psetRoot, nullptr);
    psetRoot->AddRef();
    ASSERT_EQ(psetRoot->m_ppack, m_ppack);
    m_ppack->m_pspawnset = psetRoot;
    psetRoot->InitIdRanges();
    const int idNext = psetRoot->m_idNext, iIndexNext = psetRoot->m_iIndexNextA;

    const struct
    {
        const char *pszName;
        int8_t spawnmode;
        bool fRegistered;
    } acase[] = {{"spawning with itself", kspawnmodeOnSpawn, true}, {"on request", kspawnmodeOnRequest, false}};
    for (const auto &c : acase) {
        SCOPED_TRACE(c.pszName);
        m_pdata->m_spawnmode = c.spawnmode;
        CSpawnSet *pset = PSpawnFromSpawnSet(pdef, 0, 0, 0, m_psite, nullptr, m_psite, psetRoot->m_approxy[0],
                                             nullptr, -1, nullptr, nullptr);
        ASSERT_NE(pset, nullptr);
        EXPECT_EQ(pset->m_psetParent, psetRoot);
        if (c.fRegistered) {
            EXPECT_EQ(pset->m_idBase, idNext);
            EXPECT_EQ(pset->m_iIndexBase, iIndexNext);
            EXPECT_EQ(psetRoot->m_idNext, idNext + pdef->m_cId);
            EXPECT_EQ(psetRoot->m_iIndexNextA, iIndexNext + pdef->m_cRec);
            ASSERT_EQ(psetRoot->m_apsetSub.C(), 1);
            CLo *plo = nullptr;
            EXPECT_TRUE(psetRoot->PObjectAtGlobalIndex(iIndexNext + 3, &plo));
            EXPECT_EQ(plo, pset->m_aplo[3]);
        } else {
            EXPECT_EQ(pset->m_idBase, -1);
            EXPECT_EQ(pset->m_iIndexBase, -1);
        }
        CSo::ReleaseAllSpawned(m_psite);
        g_worldmgr.ReleaseDestroyedObjects();
    }
    ASSERT_EQ(psetRoot->m_apsetSub.C(), 1);
    EXPECT_EQ(psetRoot->m_apsetSub[0], nullptr) << "the dead sub-set left the root's array";
    m_pdata->m_spawnmode = kspawnmodeDistance;
    m_ppack->m_pspawnset = nullptr;
    CSpawnSet::DestroyObjects(psetRoot);
    CSpawnSet::Release(psetRoot);
    g_worldmgr.ReleaseDestroyedObjects();
}

TEST_F(ProxySite, StateChangeOfASiteSpawningWithItselfReachesTheRootObjectsOnly)
{
    for (int8_t spawnmode : {kspawnmodeOnSpawn, kspawnmodeOnRequest}) {
        SCOPED_TRACE(int(spawnmode));
        m_pdata->m_spawnmode = spawnmode;
        CSpawnSet *pset = m_psite->SpawnInstance(nullptr);
        ASSERT_NE(pset, nullptr);
        m_psite->ApplyStateChange(0, 0); // removal
        for (CLo *plo : pset->m_aplo) {
            const bool fRoot = !plo->m_pParent;
            EXPECT_EQ(plo->FRemoved(), fRoot && spawnmode == kspawnmodeOnSpawn);
        }
        CSo::ReleaseAllSpawned(m_psite);
        g_worldmgr.ReleaseDestroyedObjects();
        m_psite->ApplyStateChange(1, 0); // back into the world
    }
    m_pdata->m_spawnmode = kspawnmodeDistance;
}

TEST_F(ProxySite, SiteDestroyedBeforeItsUnspawnTimerLeavesTheTimerNothingToDo)
{
    CProxySite *psite = static_cast<CProxySite *>(PLoSpawnComplete(m_pdata, nullptr, nullptr, nullptr));
    ASSERT_NE(psite, nullptr);
    psite->RequestAdd();
    ASSERT_EQ(CDistanceSites(), 2);
    CSpawnSet *pset = psite->SpawnInstance(nullptr);
    ASSERT_NE(pset, nullptr);
    pset->AddRef();
    psite->RequestRemove(); // the unspawn waits for the next timer firing point
    CLo::Destroy(psite);
    g_worldmgr.ReleaseDestroyedObjects();
    EXPECT_EQ(pset->m_psite, nullptr) << "the dead site let its sets go";
    FireDueWorldTimers(&g_worldmgr);
    EXPECT_NE(pset->PRootObject(), nullptr) << "the timer found no site and unspawned nothing";
    CSpawnSet::DestroyObjects(pset);
    CSpawnSet::Release(pset);
    g_worldmgr.ReleaseDestroyedObjects();
    EXPECT_EQ(CDistanceSites(), 1);
}
