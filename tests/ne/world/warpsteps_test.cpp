#include "warpharness.h"
#include "ne/aijob/locosolver.h"
#include "ne/coop/coopactivitycheck.h"
#include "ne/file/packreq.h"
#include "ne/mission/missionframe.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/core/namedigest.h"
#include "ne/online/activityset.h"
#include "ne/online/httpclient.h"
#include "ne/online/netconfig.h"
#include "ne/profile/heroupgrademgr.h"
#include "ne/profile/playerprofile.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/story/storyframe.h"
#include "ne/ui/hud.h"
#include "ne/world/gamemode.h"

// What the warp's start, unload, world load and end tell the rest of the game.

namespace {

using namespace qmwarp;

class WarpSteps : public WarpTrace
{
protected:
    void SetUp() override
    {
        WarpTrace::SetUp();
        g_storyframecounts = SStoryFrameCounts();
        g_missionframecounts = SMissionFrameCounts();
        CLocoRequestList::s_arequest.clear();
        g_activityset.m_fPublished = 0;
        g_activityset.m_idPendingLaunch = ~0ull;
        g_hud = CHud();
        CCoopActivityCheck::s_cRun = 0;
        g_taskgraphmgr.m_cSpawnWorldObjects = 0;
        g_netsession.m_fWorldLoadedToHost = 0;
        g_worldsound.stateLoad = 0;
        // Configuration fetches go to a client that takes none.
        m_phttpSaved = PNetConfigManager()->m_phttp;
        PNetConfigManager()->m_phttp = &m_http;
        // The world's base pack request, as start-up makes it, but out of the pager.
        m_fOwnReq = !g_worldmgr.m_preqWorld;
        if (m_fOwnReq)
            g_worldmgr.m_preqWorld = PPackReqNew(&g_packpager, 1, 0.0f);
        g_packpager.RemoveReq(g_worldmgr.m_preqWorld);
    }

    void TearDown() override
    {
        WarpTrace::TearDown();
        CNetConfigManager::SSource &src = PNetConfigManager()->m_asource[CFGDK_Latest];
        src.completed = false;
        src.hasResponse = false;
        PNetConfigManager()->m_fResultsPending = false;
        PNetConfigManager()->m_phttp = m_phttpSaved;
        g_gamemodeCurrent = kGamemodeStory;
        if (m_fOwnReq) {
            g_packpager.RemoveReq(g_worldmgr.m_preqWorld);
            CBasic *pbasicReq = g_worldmgr.m_preqWorld;
            g_worldmgr.m_preqWorld = nullptr;
            DropObjectRef(&pbasicReq);
        } else {
            g_packpager.InsertReq(g_worldmgr.m_preqWorld);
        }
    }

    CHttpClient m_http;
    CHttpClient *m_phttpSaved = nullptr;
    bool m_fOwnReq = false;
};

TEST_F(WarpSteps, AFullReloadResetsTheStoryAndTellsTheWorldsNeighboursItIsBack)
{
    SetCurrent("game.sprig", "fixture_a");
    // A gameplay request and one of a movie that is not the warp's: neither outlives the unload.
    static const int s_nMovie = 0;
    CLocoRequestList::s_arequest = {{nullptr}, {reinterpret_cast<const CMovie *>(&s_nMovie)}};
    g_worldsound.stateLoad = 3;
    ASSERT_TRUE(FRequest("game.sprig", "fixture_b"));
    ASSERT_TRUE(FRunToEnd());
    ASSERT_TRUE(FPassed("UnloadRestWorld"));

    EXPECT_EQ(g_storyframecounts.fReset, 1);
    EXPECT_EQ(g_missionframecounts.cHeroDestClear, 1);
    EXPECT_TRUE(CLocoRequestList::s_arequest.empty());
    // The new world: its base request is in the pager again, the story spawned its objects,
    // the sound packages load anew and the host knows.
    EXPECT_EQ(g_worldmgr.m_preqWorld->m_fListed, 1);
    EXPECT_EQ(g_taskgraphmgr.m_cSpawnWorldObjects, 1);
    EXPECT_EQ(g_worldsound.stateLoad, 1);
    EXPECT_EQ(g_netsession.m_fWorldLoadedToHost, 1);
    ExpectEverythingGivenBack();
}

TEST_F(WarpSteps, ATeleportNeitherResetsTheStoryNorReloadsTheWorld)
{
    SetCurrent("game.sprig", "fixture_a");
    CLocoRequestList::s_arequest = {{nullptr}};
    ASSERT_TRUE(FRequest("game.sprig", "fixture_a"));
    ASSERT_TRUE(FRunToEnd());
    EXPECT_EQ(g_storyframecounts.fReset, 0);
    EXPECT_EQ(g_missionframecounts.cHeroDestClear, 0);
    EXPECT_EQ(CLocoRequestList::s_arequest.size(), 1u);
    EXPECT_EQ(g_worldmgr.m_preqWorld->m_fListed, 0);
    EXPECT_EQ(g_taskgraphmgr.m_cSpawnWorldObjects, 0);
    EXPECT_EQ(g_netsession.m_fWorldLoadedToHost, 0);
}

TEST_F(WarpSteps, AnUnloadingWorldForgetsItWasToldToTheHost)
{
    g_netsession.m_fWorldLoaded = 1;
    g_netsession.NotifyWorldLoadedToHost();
    g_netsession.MarkWorldNotLoaded();
    EXPECT_EQ(g_netsession.m_fWorldLoaded, 0);
    EXPECT_EQ(g_netsession.m_fWorldLoadedToHost, 0);
}

TEST_F(WarpSteps, StartClearsTheRespawnCheckpointOnlyWhenTheStoryIsReset)
{
    const struct
    {
        uint32_t grf;
        int32_t iinstAfter;
    } acase[] = {{0, 7}, {kgrfWarpClampStory, -1}, {kgrfWarpClearCheckpoint, -1}};
    for (const auto &c : acase) {
        SCOPED_TRACE(c.grf);
        SetCurrent("game.sprig", "fixture_a");
        SetRespawnCheckpointTask(7);
        ASSERT_TRUE(FRequest("game.sprig", "fixture_a", c.grf));
        ASSERT_TRUE(FRunToEnd());
        EXPECT_EQ(g_storyframecounts.iinstRespawnCheckpoint, c.iinstAfter);
    }
    ClearRespawnCheckpoint();
}

TEST_F(WarpSteps, StartTellsTheOnlineServicesWhichModeTheWarpIsIn)
{
    const struct
    {
        const char *pszName;
        uint8_t gamemode;
        uint32_t grf;
        uint8_t fQueryPendingAfter;
        uint8_t fCoopWarpAfter;
        bool fConfigFetched;
    } acase[] = {
        {"story warp", kGamemodeStory, 0, 1, 0, false},
        {"co-op mode warp from the story", kGamemodeStory, kgrfWarpCoopMode, 1, 1, true},
        {"in the co-op mode", kGamemodeSagewind, kgrfWarpCoopMode, 0, 0, true},
    };
    for (const auto &c : acase) {
        SCOPED_TRACE(c.pszName);
        SetCurrent("game.sprig", "fixture_a");
        g_gamemodeCurrent = c.gamemode;
        g_leaderboardstate = CLeaderboardState();
        g_leaderboardstate.m_fQueryPending = 1;
        CNetConfigManager::SSource &src = PNetConfigManager()->m_asource[CFGDK_Latest];
        src.completed = false;
        g_activityset.m_fPublished = 1;
        ASSERT_TRUE(FRequest("game.sprig", "fixture_a", c.grf));
        Frame();
        ASSERT_NE(PFront(), nullptr);
        ASSERT_GT(PFront()->m_state, WARPSTATE_Start);
        EXPECT_EQ(g_leaderboardstate.m_fQueryPending, c.fQueryPendingAfter);
        EXPECT_EQ(g_leaderboardstate.m_fCoopWarp, c.fCoopWarpAfter);
        // The fetch the client could not take has completed as failed.
        EXPECT_EQ(src.completed || src.busy, c.fConfigFetched);
        // The activities stop reporting while the warp runs.
        EXPECT_EQ(g_activityset.m_fPublished, 0);
        PFront()->SetState(WARPSTATE_Done);
        ASSERT_TRUE(FRunToEnd());
    }
}

TEST_F(WarpSteps, DoneRefreshesWhatTheHeroSeesAndEndsThePendingActivity)
{
    SetCurrent("game.sprig", "fixture_a");
    g_activityset.m_idPendingLaunch = 0x1234;
    ASSERT_TRUE(FRequest("game.sprig", "fixture_b"));
    ASSERT_TRUE(FRunToEnd());
    EXPECT_EQ(g_missionframecounts.cHeroDestRefresh, 1);
    EXPECT_GE(g_missionframecounts.cWaypointRefresh, 1);
    EXPECT_EQ(g_missionframecounts.cWindRefresh, 1);
    EXPECT_EQ(g_missionframecounts.cObjectivesRefresh, 1);
    EXPECT_EQ(g_hud.m_cRefreshLook, 1);
    EXPECT_EQ(CCoopActivityCheck::s_cRun, 1);
    // The tracked mission did not change: the destination objects stay as they are.
    EXPECT_EQ(g_missionframecounts.cHeroDestObjectsRefresh, 0);
    EXPECT_EQ(g_activityset.m_idPendingLaunch, ~0ull);
    // Without activity data the set does not report again.
    EXPECT_EQ(g_activityset.m_fPublished, 0);

    // An early end refreshes as well: Done runs whatever way the warp ends.
    ASSERT_TRUE(FRequest("nowhere.sprig", "nowhere"));
    ASSERT_TRUE(FRunToEnd());
    EXPECT_EQ(m_trace.back(), "Done");
    EXPECT_EQ(g_hud.m_cRefreshLook, 2);
    EXPECT_EQ(CCoopActivityCheck::s_cRun, 2);
}

// A warp that asks for it starts the experience slots over and counts every point kind again,
// but only while the world has a hero-upgrade manager.
TEST_F(WarpSteps, DoneRecountsTheUpgradePointsWhenAskedAndAManagerIsThere)
{
    const struct
    {
        const char *pszName;
        bool fManager;
        uint32_t grf;
        int32_t acLimitAfter[4]; // kinds 0 (Xp), 1 (XpOskel), 2, 3
    } acase[] = {
        {"asked, with a manager", true, kgrfWarpResetUpgrades, {13, 0, 0, 4}},
        {"not asked", true, 0, {1, 7, 9, 0}},
        {"asked, without a manager", false, kgrfWarpResetUpgrades, {1, 7, 9, 0}},
    };
    for (const auto &c : acase) {
        SCOPED_TRACE(c.pszName);
        g_gamestate.SetSlotKey({kGamemodeStory, HashNameNoCase("fixture_a")});
        SetCurrent("game.sprig", "fixture_a");
        SSaveSlot *pslot = g_gamestate.PSlot();
        ASSERT_NE(pslot, nullptr);
        // Xp: 10 earned by the progress, 5 bonus, 2 spent; kind 3: 4 bonus; kind 2 was
        // acknowledged beyond what is there now.
        g_taskgraphmgr.m_acurrencyEarned[0] = 10;
        pslot->m_acHupkBonus[0] = 5;
        pslot->m_acHupkSpent[0] = 2;
        pslot->m_acHupkBonus[3] = 4;
        const int32_t acLimit[4] = {1, 7, 9, 0};
        for (int k = 0; k < 4; ++k)
            pslot->m_acHupkLimit[k] = acLimit[k];
        void *pvMgr = c.fManager ? PvCreateClassInstance(kcidHeroUpgradeManager, nullptr) : nullptr;
        EXPECT_EQ(PHeroUpgradeMgr(), pvMgr);

        ASSERT_TRUE(FRequest("game.sprig", "fixture_a", c.grf));
        ASSERT_TRUE(FRunToEnd());
        pslot = g_gamestate.PSlot();
        ASSERT_NE(pslot, nullptr);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(pslot->m_acHupkLimit[k], c.acLimitAfter[k]) << "kind " << k;

        if (pvMgr)
            g_aclassrec[kcidHeroUpgradeManager].m_pfnDestroy(pvMgr);
        EXPECT_EQ(PHeroUpgradeMgr(), nullptr);
        g_taskgraphmgr.m_acurrencyEarned[0] = 0;
        for (int k = 0; k < 4; ++k)
            pslot->m_acHupkBonus[k] = pslot->m_acHupkSpent[k] = pslot->m_acHupkLimit[k] = 0;
    }
}

// The manager registers itself; one that came and went after it leaves it registered.
TEST_F(WarpSteps, TheHeroUpgradeManagerIsFoundWhileItExists)
{
    void *pvFirst = PvCreateClassInstance(kcidHeroUpgradeManager, nullptr);
    ASSERT_NE(pvFirst, nullptr);
    EXPECT_EQ(static_cast<CBasic *>(pvFirst)->ClassId(), kcidHeroUpgradeManager);
    EXPECT_EQ(PHeroUpgradeMgr(), pvFirst);
    void *pvSecond = PvCreateClassInstance(kcidHeroUpgradeManager, nullptr);
    EXPECT_EQ(PHeroUpgradeMgr(), pvSecond);
    g_aclassrec[kcidHeroUpgradeManager].m_pfnDestroy(pvFirst);
    EXPECT_EQ(PHeroUpgradeMgr(), pvSecond);
    g_aclassrec[kcidHeroUpgradeManager].m_pfnDestroy(pvSecond);
    EXPECT_EQ(PHeroUpgradeMgr(), nullptr);
}

} // namespace
