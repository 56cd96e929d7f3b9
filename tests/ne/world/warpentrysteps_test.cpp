#include "warpharness.h"
#include "ne/cine/movie.h"
#include "ne/file/packreq.h"
#include "ne/gfx/workqueue.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/online/netconfig.h"
#include "ne/story/storyframe.h"
#include "ne/world/skipcutscene.h"

// State entry and per-frame actions of a warp that hand work to their neighbours: the story's
// spawns, the upload queue the characters wait for, the warp movie given to the UI.

namespace {

using namespace qmwarp;

TEST_F(WarpTrace, StorySpawnsFollowTheReloadAndTheAbort)
{
    // A full reload spawns the mission objects once, and the path-manager objects once.
    SStoryFrameCounts countsBefore = g_storyframecounts;
    SetCurrent("game.sprig", "fixture_b");
    ASSERT_TRUE(FRequest("game.sprig", "fixture_a"));
    ASSERT_TRUE(FRunToEnd());
    EXPECT_EQ(g_storyframecounts.cSpawnMission - countsBefore.cSpawnMission, 1);
    EXPECT_EQ(g_storyframecounts.cSpawnPathManager - countsBefore.cSpawnPathManager, 1);

    // A teleport keeps the mission objects it has but still spawns what waits for paths.
    countsBefore = g_storyframecounts;
    ASSERT_TRUE(FRequest("game.sprig", "fixture_a"));
    ASSERT_TRUE(FRunToEnd());
    EXPECT_FALSE(FPassed("UnloadHero"));
    EXPECT_EQ(g_storyframecounts.cSpawnMission, countsBefore.cSpawnMission);
    EXPECT_EQ(g_storyframecounts.cSpawnPathManager - countsBefore.cSpawnPathManager, 1);

    // An aborted warp goes on without spawning the mission.
    countsBefore = g_storyframecounts;
    m_trace.clear();
    CWarpRequest *preq = PLiveAt(WARPSTATE_SpawnMission, SWarpParams(), kgrfWarpFullReload);
    preq->m_fAbort = 1;
    Frame();
    EXPECT_TRUE(FPassed("WaitForNetPosition"));
    EXPECT_EQ(g_storyframecounts.cSpawnMission, countsBefore.cSpawnMission);
    ASSERT_TRUE(FRunToEnd());
}

TEST_F(WarpTrace, CharacterPackWaitHoldsUntilTheUploadQueueDrains)
{
    // The request leaves the queue once done, so the trace tells how far it got.
    m_trace.clear();
    CWarpRequest *preq = PLiveAt(WARPSTATE_WaitForCharacterPacks, SWarpParams(), 0);
    preq->m_cFrameFirstLate = int32_t(g_worldmgr.m_cFrameBegun) - 10;
    preq->m_fCharacterPackWait = 1;
    g_workqueueTextureUpload.Push();
    Frame();
    Frame();
    EXPECT_FALSE(FPassed("WaitForPipelines"));
    g_workqueueTextureUpload.Pop();
    ASSERT_TRUE(FRunToEnd());
    EXPECT_TRUE(FPassed("WaitForPipelines"));

    // Without the wait byte the queue is not looked at.
    m_trace.clear();
    g_workqueueTextureUpload.Push();
    preq = PLiveAt(WARPSTATE_WaitForCharacterPacks, SWarpParams(), 0);
    preq->m_cFrameFirstLate = int32_t(g_worldmgr.m_cFrameBegun) - 10;
    Frame();
    EXPECT_TRUE(FPassed("WaitForPipelines"));
    g_workqueueTextureUpload.Pop();
    ASSERT_TRUE(FRunToEnd());
}

TEST_F(WarpTrace, MissionWorldAsksForTheStorysTwoLevelPacksAndWaitsForThem)
{
    ASSERT_EQ(g_worldmgr.m_preqWorld, nullptr);
    g_worldmgr.m_preqWorld = PPackReqNew(&g_packpager, 1, 0.0f);
    g_packpager.InsertReq(g_worldmgr.m_preqWorld);
    const char *const apszPack[] = {"story_world_a", "story_world_b"};
    g_taskgraphmgr.m_astrLevelPack[0] = CStr(apszPack[0]);
    g_taskgraphmgr.m_astrLevelPack[1] = CStr(apszPack[1]);

    m_trace.clear();
    CWarpRequest *preq = PLiveAt(WARPSTATE_LoadRequiredPacks, SWarpParams(), kgrfWarpFullReload);
    preq->SetState(WARPSTATE_SpawnMissionWorld);
    EXPECT_EQ(preq->m_state, WARPSTATE_SpawnMissionWorld) << "stays for packs nobody keeps out";
    const CPackReq *preqLevel = g_worldmgr.m_preqWorld;
    ASSERT_EQ(preqLevel->m_aryentry.C(), 2);
    for (int i = 0; i < 2; ++i) {
        const SPackReqEntry &entry = preqLevel->m_aryentry[i];
        EXPECT_EQ(entry.hashPack, uint64_t(HashName(apszPack[i])));
        EXPECT_EQ(entry.kind, 29);
        EXPECT_EQ(entry.stateExpected, 6);
        EXPECT_EQ(PNetConfigManager()->RegisteredKind(uint64_t(HashName(apszPack[i]))), 1);
    }
    EXPECT_FALSE(preqLevel->FAllEntriesLoaded());
    // An abort goes on without the packs.
    preq->m_fAbort = 1;
    Frame();
    EXPECT_TRUE(FPassed("SpawnMission"));
    ASSERT_TRUE(FRunToEnd());

    // Mission-world packs someone else keeps out are not waited for.
    g_packpager.ClearReqEntries(g_worldmgr.m_preqWorld);
    g_packpager.AcquireWantBits(0x20000000);
    preq = PLiveAt(WARPSTATE_LoadRequiredPacks, SWarpParams(), kgrfWarpFullReload);
    preq->SetState(WARPSTATE_SpawnMissionWorld);
    EXPECT_GT(preq->m_state, WARPSTATE_SpawnMissionWorld);
    g_packpager.ReleaseWantBits(0x20000000);
    ASSERT_TRUE(FRunToEnd());

    g_packpager.ClearReqEntries(g_worldmgr.m_preqWorld);
    CBasic *pbasicReq = g_worldmgr.m_preqWorld;
    g_worldmgr.m_preqWorld = nullptr;
    DropObjectRef(&pbasicReq);
    g_taskgraphmgr.m_astrLevelPack[0] = CStr();
    g_taskgraphmgr.m_astrLevelPack[1] = CStr();
}

struct SMovieCase
{
    uint32_t grf2;
    bool fHanded;
};

class WarpMovieHandOver : public WarpTrace, public testing::WithParamInterface<SMovieCase>
{
};

TEST_P(WarpMovieHandOver, TheWarpMovieBecomesTheUisCandidateUnlessTheWarpSaysNo)
{
    CMovie *pmovie = new CMovie;
    pmovie->m_state = 1; // ready to start
    SWarpOptions options;
    options.pmovie = pmovie;
    options.grf2 = GetParam().grf2;
    auto *preq = new CWarpRequest(SWarpParams(), options);
    preq->m_state = WARPSTATE_PlayMovieDuringWarp;
    g_worldmgr.m_apwproc.Append(preq);
    g_worldmgr.m_pwprocCur = preq;

    // Leaving the state hands the movie over; the next state waits, so the request stays.
    preq->SetState(WARPSTATE_SyncPackManifest);
    if (!GetParam().fHanded) {
        EXPECT_EQ(PSkippableCutscene(), nullptr);
        return;
    }
    ASSERT_EQ(PSkippableCutscene(), &preq->m_skipMovie);
    EXPECT_TRUE(PSkippableCutscene()->FCanSkip());
    EXPECT_TRUE(PSkippableCutscene()->Skip());
    EXPECT_TRUE(pmovie->FIsFinishedOrFailed()) << "skipping stops the warp movie";
    EXPECT_FALSE(PSkippableCutscene()->FCanSkip()) << "a finished movie cannot be skipped again";

    // The warp lets go of the candidate before its movie.
    preq->SetState(WARPSTATE_Done);
    g_worldmgr.m_apwproc.m_c = 0;
    g_worldmgr.m_pwprocCur = nullptr;
    delete preq;
    EXPECT_EQ(PSkippableCutscene(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Flags2, WarpMovieHandOver,
                         testing::Values(SMovieCase{0, true}, SMovieCase{kgrf2WarpMovieNotToUi, false}));

} // namespace
