#include "warpharness.h"

#include "ne/boot/staticstr.h"
#include "ne/coop/coopmode.h"
#include "ne/core/namedigest.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/online/trophymgr.h"
#include "ne/profile/playerprofile.h"
#include "ne/world/gamemode.h"
#include "ne/world/worldtimer.h"
#include "tests/support/boundtaskgraph.h"

#include <memory>

// The story side of a warp: the game mode LoadStory applies and the generation it loads the
// story at, the trophy re-grant after a load, and the world the story falls back to.

namespace {

using namespace qmwarp;

// "t" asks for the story, "u" for New Game Plus, "v" for the co-op mode; "m" is a mission whose
// world is "fixture_b".
constexpr const char *kszGraph = "node m\ninst t node=m mode=0\nelem t world fixture_b\n"
                                 "node n\ninst u node=n mode=2\n"
                                 "node c\ninst v node=c mode=1\n"
                                 "entry t\n";

class WarpStory : public WarpTrace
{
protected:
    void SetUp() override
    {
        WarpTrace::SetUp();
        m_keySaved = g_gamestate.m_keySlot;
        m_gamemodePendingSaved = g_gamestate.m_gamemodePending;
        m_gamemodeSaved = g_gamemodeCurrent;
        m_cLoadSaved = g_taskgraphmgr.m_cLoad;
    }

    void TearDown() override
    {
        g_gamestate.m_keySlot = m_keySaved;
        g_gamestate.m_gamemodePending = m_gamemodePendingSaved;
        g_gamestate.m_strWorldSaved = CStr();
        g_gamemodeCurrent = m_gamemodeSaved;
        g_netsession.m_gamemodeHost = kGamemodeNone;
        g_trophymgr.m_grfResync = 0;
        g_taskgraphmgr.m_pnodeTracked = nullptr;
        g_taskgraphmgr.m_cLoad = m_cLoadSaved;
        WarpTrace::TearDown();
    }

    static STaskPath PathOfInst(const char *psz) { return SBoundTaskGraph::PathOfInst(psz); }

    static std::unique_ptr<CWarpRequest> PRequest(const char *pszInst, int32_t state)
    {
        SWarpParams params;
        params.strSprigName = CStr("game.sprig");
        if (pszInst)
            params.AddTaskPath(PathOfInst(pszInst), 1);
        auto preq = std::make_unique<CWarpRequest>(params, SWarpOptions());
        preq->m_state = state;
        return preq;
    }

    CGameState::SSlotKey m_keySaved;
    uint8_t m_gamemodePendingSaved = kGamemodeNone;
    uint8_t m_gamemodeSaved = kGamemodeNone;
    int32_t m_cLoadSaved = 0;
};

TEST_F(WarpStory, LoadStoryAppliesTheModeThePathsOrTheHostAskForAndLoadsTheStoryAtItsGeneration)
{
    SBoundTaskGraph graph(kszGraph);
    ASSERT_TRUE(graph.m_fBound);
    struct SCase
    {
        const char *pszInst;
        uint8_t gamemodeBefore;
        int32_t stateConnection;
        uint8_t gamemodeHost;
        uint8_t gamemodeWant;
        uint32_t grfGenerationWant;
        bool fChangedWant;
        bool fCoopChecksWant;
    };
    const SCase acase[] = {
        {"t", kGamemodeStory, 3, kGamemodeNone, kGamemodeStory, 1, false, false},
        {"u", kGamemodeStory, 3, kGamemodeNone, kGamemodeNewGamePlus, 5, true, false},
        {"v", kGamemodeStory, 3, kGamemodeNone, kGamemodeSagewind, 2, true, true},
        {"v", kGamemodeSagewind, 3, kGamemodeNone, kGamemodeSagewind, 2, false, false},
        // No path names a mode: the pending one stays as it was (the story here).
        {nullptr, kGamemodeStory, 3, kGamemodeNone, kGamemodeStory, 1, false, false},
        // A client of a co-op host takes the host's mode, whatever its paths ask for.
        {"t", kGamemodeStory, 5, kGamemodeSagewind, kGamemodeSagewind, 2, true, true},
    };
    for (const SCase &c : acase) {
        SCOPED_TRACE(testing::Message() << (c.pszInst ? c.pszInst : "-") << " host " << int(c.gamemodeHost));
        g_taskgraphmgr.ResetTaskGraph();
        ASSERT_TRUE(g_taskgraphmgr.Bind(graph.m_graph.PImage(), graph.m_graph.CbImage()));
        g_taskgraphmgr.m_cLoad = 1;
        g_gamestate.m_keySlot = {c.gamemodeBefore, 0};
        g_gamestate.m_gamemodePending = kGamemodeStory;
        g_netsession.m_stateConnection = c.stateConnection;
        g_netsession.m_gamemodeHost = c.gamemodeHost;
        auto preq = PRequest(c.pszInst, WARPSTATE_LoadStory);
        // The generation of the graph before the warp is the story's own.
        g_taskgraphmgr.m_grfGameMode = c.gamemodeBefore == kGamemodeSagewind ? 2 : 1;
        ASSERT_TRUE(preq->UpdateLoadStory());
        EXPECT_EQ(g_gamestate.m_keySlot.bKind, c.gamemodeWant);
        EXPECT_EQ(g_gamemodeCurrent, c.gamemodeWant);
        EXPECT_EQ((preq->m_grf & kgrfWarpModeChanged) != 0, c.fChangedWant);
        EXPECT_EQ(preq->m_fRunCoopChecks != 0, c.fCoopChecksWant);
        // The first story load makes the graph live at the mode's generation.
        EXPECT_EQ(g_taskgraphmgr.m_nLive, 2);
        EXPECT_EQ(g_taskgraphmgr.m_grfGameMode, c.grfGenerationWant);
        g_netsession.m_stateConnection = 3;
    }
}

TEST_F(WarpStory, ALaterLoadReloadsOnlyWhenTheModeOrGenerationChanged)
{
    SBoundTaskGraph graph(kszGraph);
    ASSERT_TRUE(graph.m_fBound);
    g_taskgraphmgr.GoLive(nullptr, 1);
    g_taskgraphmgr.m_cLoad = 2;
    g_gamestate.m_keySlot = {kGamemodeStory, 0};
    g_gamestate.m_gamemodePending = kGamemodeStory;

    // Loading the story again takes the tracked mission from the slot, which has none.
    const STaskNode *pnodeM = g_taskgraphmgr.PTaskNodeByName(HashName("m"));
    g_taskgraphmgr.m_pnodeTracked = pnodeM;
    auto preqSame = PRequest("t", WARPSTATE_LoadStory);
    ASSERT_TRUE(preqSame->UpdateLoadStory());
    EXPECT_EQ(preqSame->m_grf & kgrfWarpModeChanged, 0u);
    EXPECT_EQ(g_taskgraphmgr.m_pnodeTracked, pnodeM) << "an unchanged story was loaded again";

    auto preqPlus = PRequest("u", WARPSTATE_LoadStory);
    ASSERT_TRUE(preqPlus->UpdateLoadStory());
    EXPECT_NE(preqPlus->m_grf & kgrfWarpModeChanged, 0u);
    EXPECT_EQ(g_taskgraphmgr.m_grfGameMode, 5u);
    EXPECT_EQ(g_taskgraphmgr.m_pnodeTracked, nullptr);

    // The mode already runs, but a graph left at another generation is reloaded all the same.
    g_taskgraphmgr.m_grfGameMode = 1;
    auto preqAgain = PRequest("u", WARPSTATE_LoadStory);
    ASSERT_TRUE(preqAgain->UpdateLoadStory());
    EXPECT_NE(preqAgain->m_grf & kgrfWarpModeChanged, 0u);
    EXPECT_EQ(g_taskgraphmgr.m_grfGameMode, 5u);
}

TEST_F(WarpStory, AStoryAlreadyLiveKeepsItsStateAcrossWarpsInTheSameMode)
{
    SBoundTaskGraph graph(kszGraph);
    ASSERT_TRUE(graph.m_fBound);
    g_taskgraphmgr.GoLive(nullptr, 1);
    g_taskgraphmgr.m_cLoad = 1;
    g_gamestate.m_keySlot = {kGamemodeStory, 0};
    const STaskInst *pinstT = SBoundTaskGraph::PInstNamed("t");
    ASSERT_NE(pinstT, nullptr);
    const int stateInitial = g_taskgraphmgr.RunStateByIndex(pinstT->m_i);
    g_taskgraphmgr.QueueTaskState(pinstT, 2, 1, false);
    g_taskgraphmgr.DrainEventQueue();
    const int stateReached = g_taskgraphmgr.RunStateByIndex(pinstT->m_i);
    ASSERT_NE(stateReached, stateInitial);
    auto preq = PRequest("t", WARPSTATE_LoadStory);
    ASSERT_TRUE(preq->UpdateLoadStory());
    EXPECT_EQ(g_taskgraphmgr.RunStateByIndex(pinstT->m_i), stateReached) << "the live story started over";
}

TEST_F(WarpStory, LoadStoryResumesTheProgressSavedForTheWarpsPackage)
{
    SBoundTaskGraph graph(kszGraph);
    ASSERT_TRUE(graph.m_fBound);
    const SProfileData dataSaved = g_gamestate.m_dataLive;
    const STaskInst *pinstT = SBoundTaskGraph::PInstNamed("t");
    ASSERT_NE(pinstT, nullptr);

    // A saved game of the package: its story has moved "t" on.
    g_gamestate.m_keySlot = {kGamemodeStory, HashNameNoCase("game.sprig")};
    g_taskgraphmgr.GoLive(nullptr, 1);
    const int stateInitial = g_taskgraphmgr.RunStateByIndex(pinstT->m_i);
    g_taskgraphmgr.QueueTaskState(pinstT, 2, 1, false);
    g_taskgraphmgr.DrainEventQueue();
    const int stateSaved = g_taskgraphmgr.RunStateByIndex(pinstT->m_i);
    ASSERT_NE(stateSaved, stateInitial);
    g_taskgraphmgr.WriteProgress(g_gamestate.m_dataLive.PWorldFor(g_gamestate.m_keySlot.id), nullptr);

    // A fresh start of the game: no slot between worlds, the story not live yet.
    g_taskgraphmgr.ResetTaskGraph();
    ASSERT_TRUE(g_taskgraphmgr.Bind(graph.m_graph.PImage(), graph.m_graph.CbImage()));
    g_taskgraphmgr.m_cLoad = 1;
    g_gamestate.m_keySlot = {kGamemodeStory, 0};
    g_gamestate.m_gamemodePending = kGamemodeStory;

    // The warp makes the package current before it loads the story.
    SCatalogWorld package;
    package.strName = "game.sprig";
    g_worldmgr.SetPackage(package);
    auto preq = PRequest("t", WARPSTATE_LoadStory);
    ASSERT_TRUE(preq->UpdateLoadStory());
    EXPECT_EQ(g_taskgraphmgr.RunStateByIndex(pinstT->m_i), stateSaved) << "the saved game started over";

    g_worldmgr.ClearPackage();
    g_gamestate.m_dataLive = dataSaved;
}

TEST_F(WarpStory, LoadStoryAppliesNoModeBeforeAnyStoryWasLoaded)
{
    g_gamestate.m_keySlot = {kGamemodeStory, 0};
    g_gamestate.m_gamemodePending = kGamemodeNewGamePlus;
    g_taskgraphmgr.m_cLoad = 0;
    auto preq = PRequest(nullptr, WARPSTATE_LoadStory);
    EXPECT_TRUE(preq->UpdateLoadStory());
    EXPECT_EQ(g_gamestate.m_keySlot.bKind, kGamemodeStory) << "a mode applied before any story was loaded";
    EXPECT_EQ(preq->m_grf & kgrfWarpModeChanged, 0u);
}

TEST_F(WarpStory, TheTaskGraphsResyncIsTakenOnceAndTheOtherBitKept)
{
    SBoundTaskGraph graph(kszGraph);
    ASSERT_TRUE(graph.m_fBound);
    g_taskgraphmgr.m_cLoad = 1;
    g_gamestate.m_keySlot = {kGamemodeStory, 0};
    g_trophymgr.RequestResync();
    auto preq = PRequest("t", WARPSTATE_LoadStory);
    ASSERT_TRUE(preq->UpdateLoadStory());
    EXPECT_FALSE(g_trophymgr.FResyncPending(0));
    EXPECT_TRUE(g_trophymgr.FResyncPending(1));
}

TEST_F(WarpStory, ResolveWorldFallsBackToTheSlotsWorldThenTheTrackedMissionsWorld)
{
    SBoundTaskGraph graph(kszGraph);
    ASSERT_TRUE(graph.m_fBound);
    g_taskgraphmgr.GoLive(nullptr, 1);
    g_taskgraphmgr.m_cLoad = 2;
    struct SCase
    {
        const char *pszSaved; // stored through the profile
        bool fTracked;        // the mission "m" (world "fixture_b") is tracked
        const char *pszWant;  // null: nothing resolved
    };
    const SCase acase[] = {
        {"fixture_a", true, "fixture_a"},
        {"", true, "fixture_b"},
        {"", false, nullptr},
        // The title world is never the slot's world: the tracked mission decides.
        {"wispen_title", true, "fixture_b"},
        {"wispen_title", false, nullptr},
    };
    for (const SCase &c : acase) {
        SCOPED_TRACE(testing::Message() << "saved '" << c.pszSaved << "' tracked " << c.fTracked);
        g_gamestate.m_strWorldSaved = CStr();
        g_gamestate.StoreCurrentWorldName(CStr(c.pszSaved));
        g_taskgraphmgr.m_pnodeTracked = c.fTracked ? g_taskgraphmgr.PTaskNodeByName(HashName("m")) : nullptr;
        auto preq = PRequest(nullptr, WARPSTATE_ResolveWorld);
        EXPECT_EQ(preq->ResolveWorldFromStory(), c.pszWant != nullptr);
        EXPECT_STREQ(preq->m_params.strWorldName.Psz(), c.pszWant ? c.pszWant : "");
        // Outside ResolveWorld only the paths count.
        auto preqStart = PRequest(nullptr, WARPSTATE_Start);
        EXPECT_FALSE(preqStart->ResolveWorldFromStory());
    }
}

TEST_F(WarpStory, LoadWorldStoresTheWorldInTheSlotButNeverTheTitleWorld)
{
    g_worldmgr.m_recWorld.strName = CStr("fixture_a");
    auto preq = PRequest(nullptr, WARPSTATE_LoadWorld);
    ASSERT_TRUE(preq->UpdateLoadWorld());
    EXPECT_STREQ(g_gamestate.SavedWorldName().Psz(), "fixture_a");
    g_worldmgr.m_recWorld.strName = g_strTitleWorld;
    ASSERT_TRUE(preq->UpdateLoadWorld());
    EXPECT_STREQ(g_gamestate.SavedWorldName().Psz(), "fixture_a");
}

// Once a story has loaded, a world it never starts in gives way to the first one it does; the
// title's own load (the first) decides nothing.
TEST_F(WarpStory, ResolveWorldKeepsOnlyAWorldTheStoryUses)
{
    SBoundTaskGraph graph(kszGraph);
    ASSERT_TRUE(graph.m_fBound);
    g_taskgraphmgr.GoLive(nullptr, 1);
    const struct
    {
        int32_t cLoad;
        const char *pszWorld;
        const char *pszWant;
    } acase[] = {
        {2, "fixture_a", "fixture_b"},
        {2, "FIXTURE_B", "FIXTURE_B"},
        {1, "fixture_a", "fixture_a"},
    };
    for (const auto &c : acase) {
        g_taskgraphmgr.m_cLoad = c.cLoad;
        auto preq = PRequest(nullptr, WARPSTATE_FinishInstall);
        preq->m_params.strWorldName = CStr(c.pszWorld);
        EXPECT_EQ(preq->OnResolveWorld(), WARPSTATE_FinishInstall);
        EXPECT_STREQ(preq->m_params.strWorldName.Psz(), c.pszWant) << c.cLoad << " " << c.pszWorld;
        EXPECT_EQ(preq->m_fCharacterPackWait, 1);
    }
}

// Timers that fall due while the world loads wait in the warp's scope until the world is whole;
// the finished load gives the world its default light.
TEST_F(WarpStory, LoadWorldHoldsTimersDueMeanwhileAndEndsWithTheDefaultLight)
{
    struct STimer final : SWorldTimer
    {
        void Fire() override { ++*pcFired; }
        int *pcFired = nullptr;
    };
    auto preq = PRequest(nullptr, WARPSTATE_LoadNetworkPacks);
    preq->m_params.strWorldName = CStr("fixture_a");
    preq->m_grf |= kgrfWarpFullReload;
    preq->SetState(WARPSTATE_LoadWorld);
    ASSERT_EQ(preq->m_state, WARPSTATE_LoadWorld);
    ASSERT_NE(preq->m_pscope, nullptr);

    int cFired = 0;
    auto *ptimer = new STimer;
    ptimer->pcFired = &cFired;
    InitWorldTimer(ptimer, g_frameclock.m_aclk[CLOCKK_Game].m_tick, CLOCKK_Game);
    FireDueWorldTimers(&g_worldmgr);
    EXPECT_EQ(cFired, 0) << "held by the warp's scope";
    ASSERT_EQ(g_worldmgr.m_pbasicDefaultLight, nullptr);

    // The world's pack requests finish (or fail) first.
    bool fLoaded = false;
    for (int i = 0; i < 100 && !fLoaded; ++i) {
        fLoaded = preq->UpdateLoadWorld();
        if (!fLoaded) {
            EXPECT_EQ(cFired, 0);
            g_packset.Tick();
        }
    }
    EXPECT_TRUE(fLoaded);
    EXPECT_EQ(cFired, fLoaded ? 1 : 0);
    EXPECT_EQ(preq->m_pscope, nullptr);
    EXPECT_NE(g_worldmgr.m_pbasicDefaultLight, nullptr);
    preq->SetState(WARPSTATE_Done); // gives back the world lock
}

} // namespace

namespace {

using namespace qmwarp;

TEST_F(WarpTrace, TheLobbyWarpFromTheTrainingWithoutAClassSkipsTheEndingStop)
{
    struct SCase
    {
        bool fInTraining;
        bool fClassUnlocked;
        uint32_t grfWant;
    };
    const SCase acase[] = {
        {true, false, 0x6622051},
        {true, true, 0x6622011},
        {false, false, 0x6622011},
    };
    uint8_t *pfUnlock = &g_gamestate.m_dataLive.m_sagewind.m_afSagewindA[2];
    const uint8_t fUnlockSaved = *pfUnlock;
    for (const SCase &c : acase) {
        g_worldmgr.m_hashWorldName = c.fInTraining ? int64_t(kHashSagewindTraining) : HashName("fixture_a");
        *pfUnlock = c.fClassUnlocked;
        ASSERT_TRUE(RequestSagewindWarp(kgrfWarpQueue, 0, 0));
        ASSERT_EQ(g_worldmgr.m_apwproc.C(), 1);
        EXPECT_EQ(PFront()->m_grf, c.grfWant | kgrfWarpQueue) << c.fInTraining << c.fClassUnlocked;
        delete PFront();
        g_worldmgr.m_apwproc.m_c = 0;
        // The first-time warp keeps the plain flags wherever it starts.
        ASSERT_TRUE(RequestSagewindFirstWarp(kgrfWarpQueue, 0, 0));
        EXPECT_EQ(PFront()->m_grf, 0x6622011u | kgrfWarpQueue);
        delete PFront();
        g_worldmgr.m_apwproc.m_c = 0;
    }
    *pfUnlock = fUnlockSaved;
}

} // namespace
