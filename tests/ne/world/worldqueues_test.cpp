#include "ne/aicombat/awarecellset.h"
#include "ne/aicombat/awarenessmgr.h"
#include "ne/aicombat/combatmgr.h"
#include "ne/aijob/dangermgr.h"
#include "ne/aijob/encounterdirector.h"
#include "ne/aijob/jobplanmgr.h"
#include "ne/aijob/standoff.h"
#include "ne/anim/animframe.h"
#include "ne/boot/worldcatalog.h"
#include "ne/camera/cameraframe.h"
#include "ne/camera/view.h"
#include "ne/cine/movie.h"
#include "ne/cine/moviemanager.h"
#include "ne/cine/screenfade.h"
#include "ne/converse/conversereset.h"
#include "ne/core/frameclock.h"
#include "ne/core/hashname.h"
#include "ne/core/namedigest.h"
#include "ne/core/slotheap.h"
#include "ne/environ/environunload.h"
#include "ne/file/packpager.h"
#include "ne/file/packreq.h"
#include "ne/input/controllerreset.h"
#include "ne/math/xform.h"
#include "ne/mission/missionframe.h"
#include "ne/nav/avoidmgr.h"
#include "ne/nav/pathmgr.h"
#include "ne/nav/slotheaps.h"
#include "ne/nav/tacticalmap.h"
#include "ne/object/gametimetimer.h"
#include "ne/object/limitunspawn.h"
#include "ne/object/rangedrejectvolume.h"
#include "ne/object/so.h"
#include "ne/profile/playerprofile.h"
#include "ne/render/rendersettings.h"
#include "ne/scene/light.h"
#include "ne/scene/lightlists.h"
#include "ne/scene/shadowmapmgr.h"
#include "ne/script/signalhub.h"
#include "ne/script/signallistener.h"
#include "ne/skill/traitsourcesweep.h"
#include "ne/skill/heromovetopoint.h"
#include "ne/story/storyfadelock.h"
#include "ne/story/storyframe.h"
#include "ne/ui/hudregions.h"
#include "ne/ui/uiframe.h"
#include "ne/world/warpparams.h"
#include "ne/world/warprequest.h"
#include "ne/world/paletteupload.h"
#include "ne/world/worldmgr.h"
#include "tests/support/worldobjects.h"

#include <algorithm>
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
    EXPECT_EQ(g_gamestate.m_keySlot.id, HashNameNoCase("game.sprig"));
    // The slot the package names has its records from now on.
    EXPECT_NE(g_gamestate.PSlot(), nullptr);
    EXPECT_NE(g_gamestate.PWorld(), nullptr);
    EXPECT_EQ(counter.m_c, 1);
    package.strName = "GAME.SPRIG"; // the same package by the profile's reckoning
    g_worldmgr.SetPackage(package);
    EXPECT_EQ(counter.m_c, 1);
    g_worldmgr.ClearPackage();
    EXPECT_EQ(g_gamestate.m_keySlot.id, 0u);
    EXPECT_EQ(g_gamestate.PWorld(), nullptr);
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

// Every neighbour the unload and the load reset reach, with the calls each makes.
struct SNeighbourCount
{
    const char *pszName;
    const int32_t *pc;
    int cUnload;
    int cReset;
};

TEST_F(WorldUnload, UnloadAndLoadResetReachEachNeighbourTheirNumberOfTimes)
{
    const SNeighbourCount acount[] = {
        {"scene culler", &g_environmentresetcounts.cCullerUnload, 1, 0},
        {"environment pack", &g_environmentresetcounts.cPackRelease, 1, 0},
        {"animation pool", &g_animframecounts.cPoolReset, 1, 0},
        {"dangers", &g_dangermanager.m_cReleaseAll, 1, 0},
        {"standoff", &g_standoffhelper.m_cEnd, 1, 0},
        {"tactical maps (twice)", &CTacticalMapManager::s_cReleaseMaps, 2, 0},
        {"path requests", &g_pathmanager.m_cServiceRequests, 1, 0},
        {"hero move-to-point", &g_cHeroMoveToPointReset, 1, 0},
        {"story components", &g_storyframecounts.cManagerReset, 1, 0},
        {"environment regions", &g_environmentresetcounts.cRegionReset, 1, 0},
        {"UI world lists", &g_uiframecounts.cWorldListsReset, 1, 0},
        {"scene world counter", &g_environmentresetcounts.cWorldCounterReset, 1, 0},
        {"camera set", &g_cameraframecounts.cSetReset, 1, 0},
        {"avoidance", &PAvoidManager()->m_cReset, 1, 0},
        {"mission tracker", &g_missionframecounts.cTrackerReset, 1, 0},
        {"UI timers", &g_uiframecounts.cTimersReset, 1, 0},
        {"game-time timer record", &g_cGameTimeTimerRecordReset, 1, 0},
        {"mission graph A", &g_missionframecounts.cGraphResetA, 1, 0},
        {"mission graph B", &g_missionframecounts.cGraphResetB, 1, 0},
        {"conversations", &g_cConversationManagerReset, 1, 0},
        {"controllers", &g_cControllerResetForLoad, 0, 1},
        {"dirty navigation", &g_pathmanager.m_cRebuildDirty, 0, 1},
        {"story", &g_storyframecounts.cResetForLoad, 0, 1},
        {"UI", &g_uiframecounts.cResetForLoad, 0, 1},
        {"job plans", &g_jobplanmanager.m_cClearRequests, 0, 1},
        {"render lists", &g_cRenderListReset, 0, 1},
        {"environment", &g_environmentresetcounts.cResetForLoad, 0, 1},
        {"missions", &g_missionframecounts.cResetForLoad, 0, 1},
        {"animation", &g_animframecounts.cResetForLoad, 0, 1},
    };
    std::vector<int32_t> ac;
    for (const SNeighbourCount &count : acount)
        ac.push_back(*count.pc);
    g_worldmgr.UnloadWorld();
    for (size_t i = 0; i < std::size(acount); ++i)
        EXPECT_EQ(*acount[i].pc - ac[i], acount[i].cUnload) << acount[i].pszName;
    g_worldmgr.ResetForLoad();
    for (size_t i = 0; i < std::size(acount); ++i)
        EXPECT_EQ(*acount[i].pc - ac[i], acount[i].cUnload + acount[i].cReset) << acount[i].pszName;
    g_combatmanager.ReleaseAll();
}

TEST_F(WorldUnload, CombatManagerUpdatesFromTheLoadResetUntilTheUnloadReleasesIt)
{
    STickClock &clk = g_frameclock.m_aclk[CLOCKK_Game];
    const STickClock clkSaved = clk;
    g_worldmgr.ResetForLoad();
    g_worldmgr.ResetForLoad(); // listed once
    clk.m_tick = 50000;
    SWorldUpdater *pupd = &g_combatmanager.m_upd;
    ASSERT_TRUE(g_worldmgr.FIsInUpdateList(pupd));
    const CAry<SWorldUpdater *> &aryList = g_worldmgr.m_aapupdList[0];
    EXPECT_EQ(std::count(aryList.begin(), aryList.end(), pupd), 1);
    EXPECT_EQ(g_combatmanager.m_state, CCombatManager::kstateCalm);

    // Without zones a fight cools down and is calm only after more than five seconds.
    g_combatmanager.SetState(CCombatManager::kstateCombat);
    g_worldmgr.Update(0x1);
    EXPECT_EQ(g_combatmanager.m_state, CCombatManager::kstateCooling);
    EXPECT_EQ(g_combatmanager.m_tickCoolStart, 50000);
    clk.m_tick = 50000 + 5 * 1440;
    g_worldmgr.Update(0x1);
    EXPECT_EQ(g_combatmanager.m_state, CCombatManager::kstateCooling);
    clk.m_tick += 1;
    g_worldmgr.Update(0x1);
    EXPECT_EQ(g_combatmanager.m_state, CCombatManager::kstateCalm);

    g_worldmgr.UnloadWorld();
    EXPECT_FALSE(g_worldmgr.FIsInUpdateList(pupd));
    EXPECT_EQ(g_combatmanager.m_state, CCombatManager::kstateReleased);
    EXPECT_EQ(g_combatmanager.m_tickCoolStart, -14400);
    clk = clkSaved;
}

TEST_F(WorldUnload, LoadResetStampsTheEncounterPassAndUnloadEndsTheAlarm)
{
    STickClock &clk = g_frameclock.m_aclk[CLOCKK_Game];
    const STickClock clkSaved = clk;
    g_encounterdirector.m_idGroupLast = 12;
    g_encounterdirector.m_fEncounterAlarmed = 1;
    g_worldmgr.UnloadWorld();
    EXPECT_EQ(g_encounterdirector.m_idGroupLast, -1);
    EXPECT_EQ(g_encounterdirector.m_fEncounterAlarmed, 0);
    g_encounterdirector.m_tNextPlanPass = -14400;
    g_worldmgr.ResetForLoad(); // the game clock starts again at 0 and the pass is due at once
    EXPECT_EQ(clk.m_tick, 0);
    EXPECT_EQ(g_encounterdirector.m_tNextPlanPass, 0);
    g_combatmanager.ReleaseAll();
    clk = clkSaved;
}

TEST_F(WorldUnload, SpotRegistryLivesFromTheLoadResetToTheUnload)
{
    g_worldmgr.ResetForLoad();
    ASSERT_NE(g_awarecellset.m_apchunkBucket, nullptr);
    const int cUsed = g_slotheapSpotChunks.m_cSlotUsed;
    // 65 spots of one cell fill a chunk and start a newer one at the bucket's head; a cell 32
    // cells away shares the bucket with its own chunk.
    for (int i = 0; i < 65; ++i)
        g_awarecellset.Insert({100.0f + float(i), -100.0f, 0.0f, 1, 0.0f, -1, 0});
    g_awarecellset.Insert({100.0f + 32.0f * 2500.0f, -100.0f, 0.0f, 2, 0.0f, -1, 0});
    const uint32_t key = SAwareCellSet::CellKey(100.0f, -100.0f);
    EXPECT_EQ(key, 0xffff0000u); // cell (0, -1)
    const SAwareCellChunk *pchunk = g_awarecellset.PChunkOfCell(key);
    ASSERT_NE(pchunk, nullptr);
    EXPECT_EQ(pchunk->c, 1);
    EXPECT_EQ(pchunk->arec[0].x, 164.0f);
    const uint32_t keyFar = SAwareCellSet::CellKey(100.0f + 32.0f * 2500.0f, -100.0f);
    EXPECT_EQ(SAwareCellSet::IBucket(keyFar), SAwareCellSet::IBucket(key));
    ASSERT_NE(g_awarecellset.PChunkOfCell(keyFar), nullptr);
    EXPECT_EQ(g_awarecellset.PChunkOfCell(keyFar)->arec[0].hSection, 2u);
    EXPECT_EQ(g_slotheapSpotChunks.m_cSlotUsed, cUsed + 3);

    g_worldmgr.UnloadWorld();
    EXPECT_EQ(g_awarecellset.m_apchunkBucket, nullptr);
    EXPECT_FALSE(g_worldmgr.FIsInUpdateList(&g_combatmanager.m_upd));
    EXPECT_EQ(g_slotheapSpotChunks.m_cSlotUsed, cUsed);
    g_awarecellset.Insert({0, 0, 0, 0, 0, -1, 0}); // no table: nothing
    EXPECT_EQ(g_slotheapSpotChunks.m_cSlotUsed, cUsed);
    EXPECT_EQ(g_awarecellset.m_apchunkBucket, nullptr);
}

TEST_F(WorldUnload, UnloadDropsTheStoryLetterboxAndTheHudRegions)
{
    g_screenfade.level = 1.0f; // fully faded: the letterbox shows with transition 1
    g_storyfadelock.AcquireValueHold();
    g_storyfadelock.AcquireValueHold();
    EXPECT_EQ(g_worldmgr.CLockHolds(0x04), 1);
    g_storyfadelock.ReleaseValueHold(3);
    g_storyfadelock.ReleaseValueHold(3);
    EXPECT_EQ(g_storyfadelock.m_iLetterboxTransition, 3);
    EXPECT_TRUE(g_storyfadelock.m_fLetterboxApplied); // only the frame's release undoes it
    EXPECT_EQ(g_worldmgr.CLockHolds(0x04), 1);
    g_storyfadelock.ReleaseValueHold(3); // no hold left: nothing
    g_hudregions.m_aitem.push_back({-100.0f, -540.0f, 100.0f, -400.0f});

    g_worldmgr.UnloadWorld();
    EXPECT_FALSE(g_worldmgr.FIsUiLocked());
    EXPECT_FALSE(g_storyfadelock.m_fLetterboxApplied);
    EXPECT_EQ(g_storyfadelock.m_cLetterbox, 0);
    EXPECT_TRUE(g_hudregions.m_aitem.empty());
    g_storyfadelock.Reset(); // nothing held: the UI lock stays at 0
    EXPECT_EQ(g_worldmgr.CLockHolds(0x04), 0);
    g_screenfade.level = 0.0f;
}

TEST_F(WorldUnload, UnloadClearsPersonaSlotsLightListsSunAndRainSlicesAndFinishesTheMovies)
{
    CLo *plo = PSpawn(kcidLoData, 1); // stands for a persona and a light: only addresses are kept
    g_combatmanager.m_apersonaslot.assign(3, SPersonaSlot{plo});
    CLight *plight = reinterpret_cast<CLight *>(plo);
    g_lightlists.m_aplightDirectional.push_back(plight);
    g_lightlists.m_aplightVolumetric.push_back(plight);
    g_lightlists.m_aplightDrawnElsewhere.push_back(plight);
    for (CShadowMapManager &mgr : g_ashadowmapmgr)
        mgr.ResizeSlices(3);
    const bool fActiveSaved = g_moviemanager.m_fActive;
    g_moviemanager.m_fActive = true;
    CMovie amovie[2];
    amovie[1].m_state = 1; // playing
    for (CMovie &movie : amovie)
        g_moviemanager.m_apmovie.push_back(&movie);

    g_worldmgr.UnloadWorld();
    m_aploTop.clear(); // the unload destroyed it
    ASSERT_EQ(g_combatmanager.m_apersonaslot.size(), 3u);
    for (const SPersonaSlot &slot : g_combatmanager.m_apersonaslot)
        EXPECT_EQ(slot.m_ppersona, nullptr);
    EXPECT_TRUE(g_lightlists.m_aplightDirectional.empty());
    EXPECT_TRUE(g_lightlists.m_aplightVolumetric.empty());
    EXPECT_TRUE(g_lightlists.m_aplightDrawnElsewhere.empty());
    for (int i : {kiShadowMapSun, kiShadowMapRain0, kiShadowMapRain1}) {
        EXPECT_EQ(g_ashadowmapmgr[i].m_aslice.size(), 0u) << i;
        EXPECT_EQ(g_ashadowmapmgr[i].m_aslice.capacity(), 0u) << i;
    }
    EXPECT_EQ(g_ashadowmapmgr[kiShadowMapGrid].m_aslice.size(), 3u) << "the grid keeps its slices";
    for (const CMovie &movie : amovie) {
        EXPECT_TRUE(movie.m_fStopped);
        EXPECT_EQ(movie.m_state, CMovie::s_stateLast);
    }

    g_moviemanager.m_apmovie.clear();
    g_moviemanager.m_fActive = fActiveSaved;
    g_ashadowmapmgr[kiShadowMapGrid].ReleaseSlices();
    g_combatmanager.m_apersonaslot.clear();
}

TEST_F(WorldUnload, FlushKeepsTheLiveWarpsMovieOnlyWhenAsked)
{
    CMovie *pmovieWarp = new CMovie;
    pmovieWarp->refcount = 1;
    pmovieWarp->m_state = 4; // showing
    SWarpOptions options;
    options.pmovie = pmovieWarp;
    auto *preq = new CWarpRequest(SWarpParams(), options);
    g_worldmgr.m_apwproc.Append(preq);
    g_worldmgr.m_pwprocCur = preq;
    ASSERT_EQ(g_worldmgr.GetWarpMovie(), pmovieWarp);
    const bool fActiveSaved = g_moviemanager.m_fActive;
    g_moviemanager.m_fActive = true;
    CMovie movieOther;
    g_moviemanager.m_apmovie = {pmovieWarp, &movieOther};

    g_moviemanager.Flush(true);
    EXPECT_FALSE(pmovieWarp->m_fStopped);
    EXPECT_EQ(pmovieWarp->m_state, 4);
    EXPECT_EQ(movieOther.m_state, CMovie::s_stateLast);
    g_moviemanager.Flush(false);
    EXPECT_TRUE(pmovieWarp->m_fStopped);
    EXPECT_EQ(pmovieWarp->m_state, CMovie::s_stateLast);

    g_moviemanager.m_apmovie.clear();
    g_moviemanager.m_fActive = fActiveSaved;
    g_worldmgr.m_apwproc.m_c = 0;
    g_worldmgr.m_pwprocCur = nullptr;
    delete preq;
    CBasic *pbasic = pmovieWarp;
    DropObjectRef(&pbasic);
}

TEST_F(WorldUnload, LoadResetLetsTheRejectMonitorsThunkGoAndForgetsItsRecord)
{
    CMovie *pthunk = new CMovie; // any counted object
    pthunk->refcount = 2;        // the monitor's and the test's
    g_rangedrejectmonitor.m_pthunk = pthunk;
    g_rangedrejectmonitor.m_tickLastConvo = 5000;
    g_worldmgr.ResetForLoad();
    EXPECT_EQ(g_rangedrejectmonitor.m_pthunk, nullptr);
    EXPECT_EQ(pthunk->refcount, 1);
    EXPECT_EQ(g_rangedrejectmonitor.m_tickLastConvo, -14400);
    EXPECT_EQ(g_rangedrejectmonitor.m_pvolumeRecorded, nullptr);
    CBasic *pbasic = pthunk;
    DropObjectRef(&pbasic);
    g_combatmanager.ReleaseAll();
}

} // namespace
