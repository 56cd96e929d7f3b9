#include "ne/boot/frame.h"
#include "ne/boot/mainloop.h"
#include "ne/scene/scenetargettable.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Records every call of the frame by name ("WorldUpdate:3" for calls whose argument matters).
class CRecordingDriver final : public IFrameDriver
{
public:
    void Call(FRAMECALL framecall, int64_t arg) override
    {
        std::string name = PszFrameCall(framecall);
        if (framecall == FRAMECALL_WorldUpdate || framecall == FRAMECALL_WorldRunEarlyFrameLists ||
            framecall == FRAMECALL_XpSetQueryHold || framecall == FRAMECALL_WorldSetRenderHold)
            name += ":" + std::to_string(arg);
        if (framecall == FRAMECALL_LatencySetMarker)
            name += ":" + std::to_string(arg >> 32);
        m_calls.push_back(name);
        if (framecall == FRAMECALL_FrameClockTick)
            m_fTicked = true;
    }
    bool FAppUpdate(float dtFrame) override
    {
        m_calls.push_back("AppUpdate");
        m_adtAppUpdate.push_back(dtFrame);
        return --m_cAppUpdateTrue >= 0;
    }
    // The steps are only valid once the clock has ticked in this frame.
    float DtGame() override { return m_fTicked ? m_dtGame : -1.0f; }
    float DtFrame() override { return m_fTicked ? m_dtFrame : -1.0f; }
    bool FMenuLatencyOverride() override { return false; }
    bool FSteamInitialized() override { return m_fSteam; }
    bool FWorldPackLoaded() override { return false; }
    bool FFsrFrameGenOn() override { return false; }
    bool FTerrainExists() override { return false; }
    int32_t PresentationMode() override { return 0; }

    std::vector<std::string> m_calls;
    std::vector<float> m_adtAppUpdate;
    float m_dtGame = 0.0f;
    float m_dtFrame = 0.0f;
    int m_cAppUpdateTrue = 1000;
    bool m_fSteam = false;
    bool m_fTicked = false;
};

std::vector<std::string> RunOneFrame(float dtGame, float dtFrame)
{
    CRecordingDriver driver;
    driver.m_dtGame = dtGame;
    driver.m_dtFrame = dtFrame;
    uint8_t fRun = 1;
    SFrameState state;
    state.m_pfRun = &fRun;
    UpdateFrameWith(&driver, &state);
    return driver.m_calls;
}

// The calls between two named calls (exclusive), from the first occurrence of each.
std::vector<std::string> Between(const std::vector<std::string> &calls, const std::string &first,
                                 const std::string &last)
{
    auto itFirst = std::find(calls.begin(), calls.end(), first);
    auto itLast = std::find(itFirst, calls.end(), last);
    if (itFirst == calls.end() || itLast == calls.end())
        return {"<missing " + first + " or " + last + ">"};
    return {itFirst + 1, itLast};
}

std::vector<std::string> WorldUpdates(const std::vector<std::string> &calls)
{
    std::vector<std::string> out;
    for (const std::string &call : calls)
        if (call.rfind("WorldUpdate:", 0) == 0)
            out.push_back(call);
    return out;
}

// The world branch as specified, between the menu opener and the late stages' voice update.
const std::vector<std::string> kBranchSimulating = {
    "FireDueWorldTimers",
    "TaskHelpersUpdate",
    "SpotSetUpdateEarly",
    "SoundBanksUpdate",
    "AvoidManagerUpdate",
    "DangerManagerUpdate",
    "LimitUnspawnEnforceLimits",
    "PollSpliceWaitablesTick",
    "ResumeSpliceThreadsTick",
    "FireDueWorldTimers",
    "WorldRunEarlyFrameLists:1",
    "FireDueWorldTimers",
    "WorldUpdate:3",
    "StandoffHelperUpdateAll",
    "WaterSurfacesUpdate",
    "TaskGraphEndSimulation",
    "FireDueWorldTimers",
};
const std::vector<std::string> kBranchPaused = {
    "FireDueWorldTimers",      "SoundBanksUpdate",   "PollSpliceWaitablesTick",
    "ResumeSpliceThreadsTick", "FireDueWorldTimers", "WorldRunEarlyFrameLists:0",
    "PolycutTickFrame",        "PolycutTickStages",  "FireDueWorldTimers",
    "WorldUpdate:2",           "FireDueWorldTimers",
};
const std::vector<std::string> kBranchStopped = {"FireDueWorldTimers"};

} // namespace

TEST(Frame, EachBranchRunsItsWorldCallsInOrder)
{
    const struct
    {
        const char *pszName;
        float dtGame;
        float dtFrame;
        const std::vector<std::string> *pbranch;
        std::vector<std::string> worldUpdates;
    } kaCase[] = {
        {"simulating",
         1.0f / 60,
         1.0f / 60,
         &kBranchSimulating,
         {"WorldUpdate:3", "WorldUpdate:4", "WorldUpdate:8", "WorldUpdate:16", "WorldUpdate:32"}},
        {"paused by the clock scale",
         0.0f,
         1.0f / 60,
         &kBranchPaused,
         {"WorldUpdate:2", "WorldUpdate:4", "WorldUpdate:8", "WorldUpdate:16", "WorldUpdate:32"}},
        {"stopped", 0.0f, 0.0f, &kBranchStopped, {}},
    };
    for (const auto &c : kaCase) {
        const std::vector<std::string> calls = RunOneFrame(c.dtGame, c.dtFrame);
        // The menu opener acts on this frame's presses before the world sees them.
        EXPECT_EQ(Between(calls, "WorldObjectsUpdateVisibility", "FireDueWorldTimers"),
                  std::vector<std::string>{"UpdateMenuOpener"})
            << c.pszName;
        EXPECT_EQ(Between(calls, "UpdateMenuOpener", "VoiceChatUpdate"), *c.pbranch) << c.pszName;
        EXPECT_EQ(WorldUpdates(calls), c.worldUpdates) << c.pszName;
        // Whatever the branch, views and the render submission run and the frame reaches its tail.
        for (const char *psz : {"WorldUpdateViews", "WorldSubmitViews", "RenderFrameFlip", "CloseJobArena"})
            EXPECT_NE(std::find(calls.begin(), calls.end(), psz), calls.end()) << c.pszName << " " << psz;
        EXPECT_EQ(calls.back(), "CameraZoneDirectorUpdate") << c.pszName;
    }
}

TEST(Frame, FrameStartRunsInItsFixedOrder)
{
    const std::vector<std::string> calls = RunOneFrame(1.0f / 60, 1.0f / 60);
    const std::vector<std::string> kStart = {
        "ClearFrameRenderHandle",
        "ResetJobArena",
        "UiResetFrame",
        "LatencySetCurrentFrame",
        "LatencySetMarker:6",
        "AppUpdate",
        "HapticsTick",
        "LatencySetCurrentFrame",
        "LatencySetMarker:0",
        "LatencySetOptions",
        "CategorySearchKickJob",
        "InputEventQueueDrain",
        "WorldBeginFrame",
        "AudioLanguageSwitchUpdate",
        "ProfileUpdateSaveLoad",
        "TaskGraphFlushCompletionRequests",
        "TaskGraphDrainEventQueue",
        "TaskGraphUpdateFrame",
        "TaskGraphEvaluateFrame",
        "WorldUpdateProcessQueue",
        "UpdateMovies",
        "FrameClockTick",
    };
    ASSERT_GE(calls.size(), kStart.size());
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + kStart.size()), kStart);
    // Distance-activated proxy sites spawn and unspawn once the world's frame has begun, before the
    // world update.
    const auto itSites = std::find(calls.begin(), calls.end(), "WorldUpdateProxySites");
    EXPECT_LT(std::find(calls.begin(), calls.end(), "WorldBeginFrame"), itSites);
    EXPECT_LT(itSites, std::find(calls.begin(), calls.end(), "UpdateMenuOpener"));
    // Physics queries are held exactly around the pager and its neighbours.
    EXPECT_EQ(Between(calls, "XpSetQueryHold:1", "XpSetQueryHold:0"),
              (std::vector<std::string>{"PackPagerTick", "HardwareProfileUpdate", "TerrainFxUpdate",
                                        "TileOutlinePassUpdate"}));
    // The simulation ends after the late world stages; the render hold brackets the submission.
    EXPECT_EQ(Between(calls, "WorldUpdate:16", "PolycutEndFrame"),
              (std::vector<std::string>{"LatencySetMarker:1"}));
    const auto itHold = std::find(calls.begin(), calls.end(), "WorldSetRenderHold:1");
    const auto itRelease = std::find(calls.begin(), calls.end(), "WorldSetRenderHold:0");
    ASSERT_LT(itHold, itRelease);
    EXPECT_EQ(*(itRelease - 1), "RenderHelpersEndFrame");
    EXPECT_EQ(*(itRelease + 1), "PopRenderFrameContext");
    EXPECT_EQ(*(itRelease + 2), "ExitOnFatalFileError");
}

TEST(Frame, SteamAccountLinkUpdatesOnlyWithSteam)
{
    for (bool fSteam : {false, true}) {
        CRecordingDriver driver;
        driver.m_dtGame = driver.m_dtFrame = 1.0f / 60;
        driver.m_fSteam = fSteam;
        uint8_t fRun = 1;
        SFrameState state;
        state.m_pfRun = &fRun;
        UpdateFrameWith(&driver, &state);
        EXPECT_EQ(Between(driver.m_calls, "WqMgrUpdate", "LeaderboardsUpdate").size(), fSteam ? 1u : 0u);
    }
}

TEST(MainLoop, OnlyLaterFramesSleepAndTheQuittingFrameRunsToItsEnd)
{
    CRecordingDriver driver;
    driver.m_dtGame = driver.m_dtFrame = 0.5f;
    driver.m_cAppUpdateTrue = 2; // the third update reports the confirmed quit
    uint8_t fRun = 1;
    SFrameState state;
    state.m_pfRun = &fRun;
    RunMainLoopWith(&driver, &state);

    EXPECT_EQ(fRun, 0);
    EXPECT_EQ(state.m_cFrame, 3u);
    EXPECT_EQ(std::count(driver.m_calls.begin(), driver.m_calls.end(), "AppUpdate"), 3);
    EXPECT_EQ(std::count(driver.m_calls.begin(), driver.m_calls.end(), "LatencySleep"), 2);
    EXPECT_EQ(std::count(driver.m_calls.begin(), driver.m_calls.end(), "CameraZoneDirectorUpdate"), 3);
    EXPECT_EQ(driver.m_calls.back(), "CameraZoneDirectorUpdate");
    // The first frame passes the clock's initial step; later ones the step of the frame before.
    EXPECT_EQ(driver.m_adtAppUpdate, (std::vector<float>{0.0f, 0.5f, 0.5f}));
    // The sleep comes before the frame's latency marks.
    const auto itSleep = std::find(driver.m_calls.begin(), driver.m_calls.end(), "LatencySleep");
    const auto itFirstTail =
        std::find(driver.m_calls.begin(), driver.m_calls.end(), "CameraZoneDirectorUpdate");
    ASSERT_LT(itFirstTail, itSleep);
    EXPECT_EQ(*(itSleep + 1), "LatencySetCurrentFrame");
}

TEST(MainLoop, ClearRunFlagRunsNoFrame)
{
    CRecordingDriver driver;
    uint8_t fRun = 0;
    SFrameState state;
    state.m_pfRun = &fRun;
    RunMainLoopWith(&driver, &state);
    EXPECT_TRUE(driver.m_calls.empty());
}

// The engine's own driver, before any platform service exists: every subsystem's frame call runs,
// the frame's record of target sets is unlinked again, and without an application the run ends.
TEST(EngineFrame, RunsEverySubsystemCallAndUnlinksItsRecord)
{
    uint8_t fRun = 1;
    SFrameState state;
    state.m_pfRun = &fRun;
    SSceneTargetTable *ptableBefore = g_pSceneTargets;
    UpdateFrameWith(PEngineFrameDriver(), &state);
    EXPECT_EQ(g_pSceneTargets, ptableBefore);
    EXPECT_EQ(state.m_cFrame, 1u);
    EXPECT_EQ(fRun, 0);
}
