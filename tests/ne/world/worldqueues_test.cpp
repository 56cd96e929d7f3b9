#include "ne/aicombat/awarenessmgr.h"
#include "ne/boot/worldcatalog.h"
#include "ne/camera/view.h"
#include "ne/core/hashname.h"
#include "ne/core/namedigest.h"
#include "ne/file/packpager.h"
#include "ne/file/packreq.h"
#include "ne/math/xform.h"
#include "ne/object/limitunspawn.h"
#include "ne/object/so.h"
#include "ne/profile/playerprofile.h"
#include "ne/scene/light.h"
#include "ne/script/signalhub.h"
#include "ne/script/signallistener.h"
#include "ne/skill/traitsourcesweep.h"
#include "ne/world/paletteupload.h"
#include "ne/world/worldmgr.h"
#include "tests/support/worldobjects.h"

#include <gtest/gtest.h>

namespace {

// A solid object that counts its disposal outside the world.
class CKilledSo final : public CSo
{
public:
    void KillOutOfWorld(CLo *, int32_t mode) override
    {
        ++m_cKill;
        m_modeKill = mode;
    }
    int m_cKill = 0;
    int32_t m_modeKill = 0;
};

// A world object that counts its remove requests.
class CRemovedLo final : public CLo
{
public:
    void RequestRemove() override { ++m_cRemove; }
    int m_cRemove = 0;
};

TEST(WorldQueues, DeferredDestroysKillSolidObjectsRemoveOthersAndSkipTheDead)
{
    CKilledSo so;
    CRemovedLo lo;
    auto *ploDead = new CRemovedLo;
    g_worldmgr.QueueDeferredDestroy(&so);
    g_worldmgr.QueueDeferredDestroy(ploDead);
    g_worldmgr.QueueDeferredDestroy(&lo);
    delete ploDead; // its queued reference reads null now
    g_worldmgr.FlushDeferredDestroys();
    EXPECT_EQ(so.m_cKill, 1);
    EXPECT_EQ(so.m_modeKill, 1);
    EXPECT_EQ(lo.m_cRemove, 1);
    EXPECT_EQ(g_worldmgr.m_aryploDeferredDestroy.C(), 0);
    EXPECT_EQ(so.referrers.CEntry(), 0);
    g_worldmgr.FlushDeferredDestroys(); // the queue is empty: nothing again
    EXPECT_EQ(so.m_cKill, 1);
}

TEST(WorldQueues, DespawnQueueHoldsACountedReferenceUntilTheFlush)
{
    CRemovedLo lo;
    lo.refcount = 1;
    CLo *aplo[] = {&lo, nullptr};
    g_worldmgr.QueueDespawn(2, aplo);
    EXPECT_EQ(lo.refcount, 2);
    EXPECT_EQ(g_worldmgr.m_aploDestroyed.C(), 1);
    g_worldmgr.FlushDespawnQueue();
    EXPECT_EQ(lo.refcount, 1);
    EXPECT_EQ(g_worldmgr.m_aploDestroyed.C(), 0);
}

TEST(WorldRecords, WorldRecordGivesTheNameHashTheSpecialKindAndTheRequestedPacks)
{
    SCatalogWorld world;
    world.strName = "river_valley";
    world.aitem = {{"base", 11, 5}, {"arena", 12, 22}, {"story", 13, 1}};
    world.akeyConfig = {0x77};
    g_worldmgr.SetWorld(world);
    EXPECT_EQ(g_worldmgr.m_hashWorldName, HashName("river_valley"));
    EXPECT_FALSE(g_worldmgr.FIsOrdinaryWorld()); // the first special kind is 22
    world.aitem[1].kind = 14;
    g_worldmgr.SetWorld(world);
    EXPECT_TRUE(g_worldmgr.FIsOrdinaryWorld());
    EXPECT_EQ(g_worldmgr.PRequestedPackList()->C(), 1);

    SCatalogWorld package;
    package.strName = "game.sprig";
    package.akeyConfig = {0x1, 0x2};
    g_worldmgr.SetPackage(package);
    EXPECT_EQ(g_worldmgr.PRequestedPackList()->C(), 2);
    g_worldmgr.ClearPackage();
    EXPECT_TRUE(g_worldmgr.m_recPackage.strName.FEmpty());

    world.strName.clear();
    g_worldmgr.SetWorld(world);
    EXPECT_EQ(g_worldmgr.m_hashWorldName, -1);
    g_worldmgr.SetPackage(SCatalogWorld{});
}

// Counts the profile's world-change signals.
class CSignalCounter final : public CSignalListener
{
public:
    void OnSignal(int32_t, CSignalArgs *) override { ++m_c; }
    int m_c = 0;
};

TEST(WorldRecords, ThePackageReachesTheProfileAndStoringQueuesOneSaveJob)
{
    CSignalCounter counter;
    counter.Subscribe(kSignalProfileWorldChanged);
    SCatalogWorld package;
    package.strName = "Game.Sprig";
    g_worldmgr.SetPackage(package);
    EXPECT_EQ(g_gamestate.m_hashWorldCurrent, HashNameNoCase("game.sprig"));
    EXPECT_EQ(counter.m_c, 1);
    package.strName = "GAME.SPRIG"; // the same package by the profile's reckoning
    g_worldmgr.SetPackage(package);
    EXPECT_EQ(counter.m_c, 1);
    g_worldmgr.ClearPackage();
    EXPECT_EQ(g_gamestate.m_hashWorldCurrent, HashNameNoCase(""));
    EXPECT_EQ(counter.m_c, 2);
    counter.Unsubscribe(kSignalProfileWorldChanged);

    // Storing the world queues the profile's save request once, and none while saves are
    // blocked.
    auto cSaveQueued = [] {
        int c = 0;
        for (const CSaveRequest *preq : g_gamestate.m_aprequest)
            c += preq->m_reqk == SAVEREQK_Save && preq->m_state == SAVEREQSTATE_Queued;
        return c;
    };
    auto dropQueuedSave = [] {
        bool fFound = false;
        g_gamestate.CompleteRequest(g_gamestate.PRequest(SAVEREQK_Save, &fFound), SAVEREQSTATE_Failed);
    };
    dropQueuedSave();
    g_gamestate.m_fSaveBlocked = 1;
    g_worldmgr.StoreWorldToProfile();
    EXPECT_EQ(cSaveQueued(), 0);
    g_gamestate.m_fSaveBlocked = 0;
    g_worldmgr.StoreWorldToProfile();
    g_worldmgr.StoreWorldToProfile();
    EXPECT_EQ(cSaveQueued(), 1);
    dropQueuedSave();
}

TEST(WorldLifetime, InitMakesThePaletteBlockAndThePackRequestLeavesWithTheWorld)
{
    CPackReq *preq = nullptr;
    {
        CWorldManager world;
        world.Init();
        EXPECT_NE(world.PaletteUpload().m_aapinstChunk[0].load(), nullptr);
        preq = world.m_preqWorld;
        ASSERT_NE(preq, nullptr);
        EXPECT_EQ(preq->m_fListed, 1);
        bool fListed = false;
        for (CPackReq *p = g_packpager.m_preqHead; p; p = p->m_preqNext)
            fListed |= p == preq;
        EXPECT_TRUE(fListed);
    }
    for (CPackReq *p = g_packpager.m_preqHead; p; p = p->m_preqNext)
        EXPECT_NE(p, preq);
}

TEST(WorldViews, FrozenViewsComeBackToTheirSavedMatrices)
{
    CView view;
    g_worldmgr.AddView(&view);
    SXform xform = g_xformIdentity;
    xform.row[3] = {1.0f, 2.0f, 3.0f, 1.0f};
    view.SetWorldMatrix(xform);
    g_worldmgr.ThawViews(true);
    xform.row[3] = {9.0f, 9.0f, 9.0f, 1.0f};
    view.SetWorldMatrix(xform);
    g_worldmgr.ThawViews(true); // no change of state: the saved copy stays
    g_worldmgr.ThawViews(false);
    EXPECT_EQ(view.GetPos().x, 1.0f);
    EXPECT_EQ(view.m_xformRender.row[3].y, 2.0f);
    g_worldmgr.RemoveView(&view);
}

TEST(WorldViews, RemovingAViewDuringAWalkContinuesWithTheNextOne)
{
    CView aview[3];
    for (CView &view : aview)
        g_worldmgr.AddView(&view);
    std::vector<CView *> apviewSeen;
    g_worldmgr.WalkViews([&](CView *pview) {
        apviewSeen.push_back(pview);
        if (pview == &aview[0])
            g_worldmgr.RemoveView(&aview[0]);
    });
    EXPECT_EQ(apviewSeen, (std::vector<CView *>{&aview[0], &aview[1], &aview[2]}));
    for (CView &view : aview)
        g_worldmgr.RemoveView(&view);
    EXPECT_EQ(g_worldmgr.m_pviewFirst, nullptr);
}

// Counts the feature-level announcements.
class CFeatureLevelListener final : public CSignalListener
{
public:
    void OnSignal(int32_t, CSignalArgs *) override { ++m_cSignal; }
    int m_cSignal = 0;
};

TEST(WorldFeatureLevel, OnlineConfigurationUpdateSetsTheLevelAndAnnouncesOnlyChanges)
{
    CFeatureLevelListener listener;
    listener.Subscribe(kSignalFeatureLevelChanged);
    g_worldmgr.Init();
    g_worldmgr.m_featureLevel = -1;
    FireSignalNoArgs(&g_signalhub, kSignalOnlineConfigUpdated);
    EXPECT_EQ(g_featureLevel, 3); // both tunables at their default on a desktop
    EXPECT_EQ(listener.m_cSignal, 1);
    FireSignalNoArgs(&g_signalhub, kSignalOnlineConfigUpdated);
    EXPECT_EQ(listener.m_cSignal, 1);
    g_worldmgr.m_listener.UnsubscribeAll();
}

} // namespace

namespace {

using WorldUnload = SWorldObjectsFixture;

TEST_F(WorldUnload, UnloadDestroysEveryTopObjectWithItsChildrenAndEmptiesTheQueues)
{
    CLo *ploA = PSpawn(kcidLoData, 1);
    CLo *ploB = PSpawn(kcidSoData, 2);
    CLo *ploChild = PSpawn(kcidLoData, 3, ploB);
    CLo *aplo[] = {ploA, ploB, ploChild};
    for (CLo *plo : aplo)
        ++plo->refcount; // the test watches them past their despawn
    g_worldmgr.QueueDeferredDestroy(ploA);
    g_worldmgr.UnloadWorld();
    EXPECT_EQ(g_worldmgr.PRootList()->m_ploFirst, nullptr);
    EXPECT_EQ(g_worldmgr.m_aploDestroyed.C(), 0);
    EXPECT_EQ(g_worldmgr.m_aryploDeferredDestroy.C(), 0);
    EXPECT_EQ(g_worldmgr.PCurrentView(), nullptr);
    for (CLo *plo : aplo) {
        EXPECT_TRUE(plo->FDestroying());
        ReleaseCounted(plo);
    }
    m_aploTop.clear();
}

TEST_F(WorldUnload, DefaultLightIsMadeOnceUnlessTheWorldHasItsOwnAndGoesWithTheUnload)
{
    g_worldmgr.EnsureDefaultLight();
    CBasic *pbasicLight = g_worldmgr.m_pbasicDefaultLight;
    ASSERT_NE(pbasicLight, nullptr);
    ASSERT_EQ(pbasicLight->ClassId(), kcidLight);
    auto *plight = static_cast<CLight *>(pbasicLight);
    const SLightData *pdata = plight->PLightData();
    ASSERT_NE(pdata, nullptr);
    EXPECT_EQ(pdata->m_nameid, 0x3b5af2abe98dde8dull);
    EXPECT_EQ(pdata->m_nLocal, 0);
    EXPECT_EQ(pdata->m_nEnable, 1);
    EXPECT_EQ(pdata->m_aflParam[2], 16.0f);
    EXPECT_EQ(g_worldmgr.PObjectListOfType(kcidLight)->m_ploFirst, plight);
    // It points along (-0.3, 0.5, -1).
    SXform xform;
    const SVec4 dir = Normalize(SVec4{-0.3f, 0.5f, -1.0f, 0.0f});
    const SVec4 fwd = plight->GetMatWorld(xform).row[0];
    EXPECT_NEAR(fwd.x, dir.x, 1e-4f);
    EXPECT_NEAR(fwd.y, dir.y, 1e-4f);
    EXPECT_NEAR(fwd.z, dir.z, 1e-4f);
    g_worldmgr.EnsureDefaultLight();
    EXPECT_EQ(g_worldmgr.m_pbasicDefaultLight, pbasicLight);

    g_worldmgr.UnloadWorld();
    EXPECT_EQ(g_worldmgr.m_pbasicDefaultLight, nullptr);
    EXPECT_EQ(g_worldmgr.PObjectListOfType(kcidLight)->m_ploFirst, nullptr);

    // A light of the world's own (local word 0) makes a default light needless.
    CLo *plo = PSpawn(kcidLightData, 0x1234);
    ASSERT_NE(plo, nullptr);
    g_worldmgr.EnsureDefaultLight();
    EXPECT_EQ(g_worldmgr.m_pbasicDefaultLight, nullptr);
    static_cast<SLightData *>(plo->m_pdata)->m_nLocal = 1;
    g_worldmgr.EnsureDefaultLight();
    EXPECT_NE(g_worldmgr.m_pbasicDefaultLight, nullptr);
    g_worldmgr.UnloadWorld();
    m_aploTop.clear(); // the unload destroyed them
}

TEST_F(WorldUnload, UnloadClearsAwarenessAndEndsWithTheTraitSweep)
{
    CAwarenessManager::Update();
    const int32_t cSweep = CTraitSourceSweep::s_cRun;
    const int32_t cCompact = CLimitUnspawnManager::s_cCompact;
    g_worldmgr.UnloadWorld();
    EXPECT_EQ(CAwarenessManager::s_cUpdate, 0);
    EXPECT_EQ(CTraitSourceSweep::s_cRun, cSweep + 1);
    EXPECT_EQ(CLimitUnspawnManager::s_cCompact, cCompact + 1);
    const int32_t cReset = CAwarenessManager::s_cReset;
    g_worldmgr.ResetForLoad();
    EXPECT_EQ(CAwarenessManager::s_cReset, cReset + 1);
}

} // namespace
