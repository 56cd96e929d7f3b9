#include "extern/qvapp/Src/qvd3d.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsettings.h"
#include "ne/boot/enginemain.h"
#include "ne/boot/phases.h"
#include "ne/boot/staticstr.h"
#include "ne/core/jobmgr.h"
#include "ne/gfx/gpudevice.h"
#include "ne/gfx/queuemgr.h"

#include <gtest/gtest.h>
#include <string>

TEST(JobThreadsSwitch, LaterSwitchWinsAndBadNumbersKeepTheDefault)
{
    const struct
    {
        const char *pszLine;
        int32_t c;
    } kaCase[] = {
        {"-job-threads 6 -job-threads 40", 40},
        {"-job-threads 6 -job-threads many", -1},
        {"-job-threads 6 -nolauncher", 6},
        {"-job-threads -job-threads 5", -1},
        {"-Job-Threads 0", 0},
    };
    for (const auto &c : kaCase)
        EXPECT_EQ(ParseJobThreadsOverride(c.pszLine), c.c) << c.pszLine;
}

// The job manager starts its workers once per process, so one test covers the first start
// (clamped count logged) and the refused second one (the failed step named).
TEST(StartupPhase1, LogsTheClampedWorkerCountAndNamesAFailedStep)
{
    ASSERT_TRUE(qv::CreateServices());
    ASSERT_TRUE(qv::GetLog()->Open());
    // The platform's device and the main queue, as phase 0 leaves them.
    qv::GetD3D()->Init(qv::kApiLevelD3D12, false);
    ASSERT_TRUE(qv::GetD3D()->CreateDevice(0));
    InitMainGpuQueue(&g_queuem, qv::GetD3D()->PD3D12Device());

    const char *pszStep = nullptr;
    ASSERT_TRUE(FStartupPhase1(40, &pszStep));
    EXPECT_EQ(CJobManager::s_cWorkersPerClass, CJobManager::s_cWorkersPerClassMax);
    EXPECT_NE(
        std::string(qv::GetLog()->ReadTail()).find("[CJobManager] Overriding number of worker threads to 16"),
        std::string::npos);

    EXPECT_FALSE(FStartupPhase1(-1, &pszStep));
    ASSERT_NE(pszStep, nullptr);
    EXPECT_STREQ(pszStep, "CJobManager::StartWorkers");
    g_device.ReleaseDevice();
    g_queuem.Reset();
    qv::DestroyServices();
}

TEST(StaticStrings, ActionSetNamesAreBoundWithoutCounting)
{
    EXPECT_STREQ(g_strActionSetInGame.Psz(), "Set_InGame");
    EXPECT_STREQ(g_strActionSetMenus.Psz(), "Set_Menus");
    const CStr strCopy = g_strActionSetMenus;
    EXPECT_EQ(g_strActionSetMenus.CRef(), 0);
    EXPECT_EQ(strCopy.CRef(), 0);
}

TEST(StartupPhaseDeathTest, FailedPhaseLogsItsReasonThenExitsWithCodeOne)
{
    ASSERT_TRUE(qv::CreateServices());
    ASSERT_TRUE(qv::GetLog()->Open());
    EndOnFailedPhase(true, nullptr, "Failed startup phase 2"); // a phase that succeeded goes on
    EXPECT_EXIT(EndOnFailedPhase(false, "CFxRegistry::FInitGlobalResources", "Failed startup phase 2"),
                testing::ExitedWithCode(1), "");
    // The child wrote through the same log file before it ended.
    EXPECT_NE(std::string(qv::GetLog()->ReadTail())
                  .find("[Startup] Failed startup phase 2: CFxRegistry::FInitGlobalResources"),
              std::string::npos);
    qv::DestroyServices();
}

namespace {

int s_cStepRun = 0;
bool FStepOk()
{
    ++s_cStepRun;
    return true;
}
bool FStepFails()
{
    ++s_cStepRun;
    return false;
}

} // namespace

TEST(StartupSteps, FirstFailingStepIsNamedAndNoLaterStepRuns)
{
    const SStartupStep kaStep[] = {
        {"first", FStepOk}, {"second", FStepOk}, {"fails", FStepFails}, {"after", FStepOk}};
    const char *pszStep = nullptr;
    s_cStepRun = 0;
    EXPECT_FALSE(FRunStartupSteps(kaStep, 4, &pszStep));
    EXPECT_STREQ(pszStep, "fails");
    EXPECT_EQ(s_cStepRun, 3);

    pszStep = nullptr;
    s_cStepRun = 0;
    EXPECT_TRUE(FRunStartupSteps(kaStep, 2, &pszStep));
    EXPECT_EQ(pszStep, nullptr);
    EXPECT_EQ(s_cStepRun, 2);
}

TEST(StartupPhase2, MakesItsSixtyFiveCallsWithTheGlobalRenderResourcesEleventh)
{
    int cStep = 0;
    const SStartupStep *aStep = PStartupPhase2Steps(&cStep);
    ASSERT_EQ(cStep, 65);
    EXPECT_STREQ(aStep[10].pszName, "InitRenderShaders");
    EXPECT_STREQ(aStep[cStep - 1].pszName, "HandlePlatformJoinRequest");
}

TEST(StoredLanguages, TextLanguageFirstAndAudioOnlyWithoutIt)
{
    ASSERT_TRUE(qv::CreateServices());
    qv::IQvSettings *psettings = qv::GetSettings();
    int32_t langText = 0;
    int32_t langAudio = 0;
    EXPECT_FALSE(FReadStoredLanguages(&langText, &langAudio));
    EXPECT_EQ(langText, -1);
    EXPECT_EQ(langAudio, -1);

    ASSERT_TRUE(psettings->SetInt("AudioLanguage", qv::kSectionRoot, 3));
    EXPECT_TRUE(FReadStoredLanguages(&langText, &langAudio));
    EXPECT_EQ(langText, -1);
    EXPECT_EQ(langAudio, 3);

    // A stored text language is taken alone; the audio language is then not read.
    ASSERT_TRUE(psettings->SetInt("TextLanguage", qv::kSectionRoot, 5));
    EXPECT_TRUE(FReadStoredLanguages(&langText, &langAudio));
    EXPECT_EQ(langText, 5);
    EXPECT_EQ(langAudio, -1);
    qv::DestroyServices();
}
