#include "extern/qvapp/Src/qvappimpl.h"
#include "extern/qvapp/Src/qvcmdline.h"
#include "extern/qvapp/Src/qvsave.h"
#include "extern/qvapp/Src/qvsysteminfo.h"
#include "tests/extern/qvapp/appfixture.h"
#include "tests/extern/qvapp/capturelog.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace qv;
using qmtest::AppTest;

TEST(QvAppSwitches, EachSwitchCountsOnlyAsAWholeArgument)
{
    struct SCase
    {
        const char *pszLine;
        bool halvane;
        int32_t launcher;
        bool benchmark;
        bool d3dDebug;
        bool reset;
        bool streamline;
        bool drsVsync;
        bool fsrDebug;
    };
    const SCase kaCase[] = {
        {"", false, kLauncherDefault, false, false, false, true, false, false},
        {"-halvane", true, kLauncherDefault, false, false, false, true, false, false},
        {"-halvanes -benchmarking -d3ddebugger", false, kLauncherDefault, false, false, false, true, false,
         false},
        {"x-benchmark -resetSettingsNow", false, kLauncherDefault, false, false, false, true, false, false},
        {"-nolauncher", false, kLauncherForcedOff, false, false, false, true, false, false},
        {"-nolauncher -launcher", false, kLauncherForcedOn, false, false, false, true, false, false},
        {"-launcher -nolauncher", false, kLauncherForcedOn, false, false, false, true, false, false},
        {"-nolaunchers -launchers", false, kLauncherDefault, false, false, false, true, false, false},
        {"\"-benchmark\" -d3ddebug", false, kLauncherDefault, true, true, false, true, false, false},
        {"-resetSettings -noStreamline", false, kLauncherDefault, false, false, true, false, false, false},
        {"-nostreamline -RESETSETTINGS", false, kLauncherDefault, false, false, false, true, false, false},
        {"-allowDRSVsync\t-fsrDebugDraw", false, kLauncherDefault, false, false, false, true, true, true},
        {"\"a -halvane b\"", false, kLauncherDefault, false, false, false, true, false, false},
    };
    for (const SCase &c : kaCase) {
        SQvAppSwitches s;
        ParseAppSwitches(c.pszLine, &s);
        EXPECT_EQ(s.halvaneMode, c.halvane) << c.pszLine;
        EXPECT_EQ(s.launcherMode, c.launcher) << c.pszLine;
        EXPECT_EQ(s.benchmarkMode, c.benchmark) << c.pszLine;
        EXPECT_EQ(s.d3dDebug, c.d3dDebug) << c.pszLine;
        EXPECT_EQ(s.resetSettings, c.reset) << c.pszLine;
        EXPECT_EQ(s.streamlineAllowed, c.streamline) << c.pszLine;
        EXPECT_EQ(s.allowDrsVsync, c.drsVsync) << c.pszLine;
        EXPECT_EQ(s.fsrDebugDraw, c.fsrDebug) << c.pszLine;
    }
}

TEST(QvAppVersion, PackedNumberKeepsEveryPartWithoutWrapping)
{
    EXPECT_EQ(PackVersionNumber(1, 2, 3, 4), 10200030400);
    EXPECT_EQ(PackVersionNumber(0, 1, 0, 0), 100000000);
    // A 32-bit product would have wrapped these.
    EXPECT_EQ(PackVersionNumber(300, 0, 0, 0), 3000000000000);
    EXPECT_EQ(PackVersionNumber(65535, 65535, 65535, 65535), 661904161903500);
    EXPECT_LT(PackVersionNumber(1, 99, 9999, 99), PackVersionNumber(2, 0, 0, 0));
}

TEST_F(AppTest, VersionResourceGivesTheIdentityAndFolders)
{
    version::SVersionInfo info = version::BuildVersionInfo();
    info.fileVersionMS = (1u << 16) | 2u;
    info.fileVersionLS = (3u << 16) | 4u;
    version::SetProgramVersionInfo(info);
    QvAppImpl app;
    app.SetStartupConfig(StartupConfig());
    ASSERT_TRUE(app.ReadVersionInfo(nullptr));
    EXPECT_STREQ(app.PszVersionText(), "v1.2.0003.0004");
    EXPECT_EQ(app.GetVersionNumber(), 10200030400);
    EXPECT_EQ(std::u16string(app.PszProductName()), u"Quillmarch");
    EXPECT_EQ(std::u16string(app.PszProductFolderName()), u"Quillmarch EMBERFOLD");
    const std::string documents = m_home.Dir() + "/documents/Quillmarch EMBERFOLD/";
    const std::u16string wdocuments = MultiByteToWide(documents.data(), int(documents.size()));
    EXPECT_EQ(std::u16string(app.PszDocumentsFolder()), wdocuments);
    EXPECT_EQ(std::u16string(app.PszScreenshotFolder()), wdocuments + u"Screenshots/");
    const std::string appData = m_home.Dir() + "/data/Corvello/Quillmarch EMBERFOLD/";
    EXPECT_EQ(std::u16string(app.PszAppDataFolder()), MultiByteToWide(appData.data(), int(appData.size())));
    EXPECT_TRUE(std::filesystem::is_directory(appData));
    EXPECT_TRUE(std::filesystem::is_directory(documents + "Screenshots"));
}

TEST_F(AppTest, ProductPathWithoutSeparatorIsTheFolderName)
{
    QvAppImpl app;
    SQvStartupConfig config = StartupConfig();
    config.productPath = u"Solo";
    app.SetStartupConfig(config);
    app.SetIdentity(u"Quillmarch", 0, 1, 0, 0);
    EXPECT_EQ(std::u16string(app.PszProductFolderName()), u"Solo");
    config.productPath.clear();
    app.SetStartupConfig(config);
    app.SetIdentity(u"Quillmarch", 0, 1, 0, 0);
    EXPECT_EQ(std::u16string(app.PszProductFolderName()), u"Quillmarch");
    EXPECT_EQ(std::u16string(app.PszAppDataFolder()), u"");
}

TEST_F(AppTest, MissingVersionResourceLeavesTheIdentityEmpty)
{
    version::RemoveProgramVersionInfo();
    QvAppImpl app;
    EXPECT_FALSE(app.ReadVersionInfo(nullptr));
    EXPECT_EQ(std::u16string(app.PszProductName()), u"");
    EXPECT_STREQ(app.PszVersionText(), "");
    EXPECT_EQ(std::u16string(app.PszDocumentsFolder()), u"");
}

TEST_F(AppTest, RunIdHasFourHexGroups)
{
    QvAppImpl app;
    const std::string runId = app.PszRunId();
    ASSERT_EQ(runId.size(), 19u) << runId;
    for (size_t i = 0; i < runId.size(); ++i) {
        if (i % 5 == 4)
            EXPECT_EQ(runId[i], '-');
        else
            EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(runId[i])) && !std::islower(runId[i]))
                << runId;
    }
}

TEST_F(AppTest, FitViewportCentresA16By9Area)
{
    QvAppImpl app;
    SQvViewport out{};
    // 21:9: full height, centred horizontally.
    app.FitViewport(&out, {0, 0, 2520, 1080, 0.0f, 1.0f, 2520.0f / 1080.0f});
    EXPECT_EQ(out.x, 300);
    EXPECT_EQ(out.y, 0);
    EXPECT_EQ(out.width, 1920u);
    EXPECT_EQ(out.height, 1080u);
    EXPECT_FLOAT_EQ(out.maxDepth, 1.0f);
    // 4:3: full width, a centred band.
    app.FitViewport(&out, {0, 0, 1440, 1080, 0.0f, 1.0f, 1440.0f / 1080.0f});
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.y, 135);
    EXPECT_EQ(out.width, 1440u);
    EXPECT_EQ(out.height, 810u);
    // Already 16:9: unchanged.
    app.FitViewport(&out, {10, 20, 1920, 1080, 0.0f, 1.0f, 1920.0f / 1080.0f});
    EXPECT_EQ(out.x, 10);
    EXPECT_EQ(out.y, 20);
    EXPECT_EQ(out.height, 1080u);
}

TEST_F(AppTest, ShadowAndAnisotropyFollowTheConfiguration)
{
    QvAppImpl app;
    const struct
    {
        uint32_t quality;
        int32_t scaled;
    } kaShadow[] = {{0, 250}, {1, 500}, {2, 1000}, {3, 1300}, {4, 1000}};
    for (const auto &c : kaShadow) {
        app.m_config.ShadowQuality = c.quality;
        EXPECT_EQ(app.ScaleByShadowQuality(1000), c.scaled) << c.quality;
    }
    const int32_t kaLevel[] = {1, 7, 4, 8, 16, 7};
    for (uint32_t filtering = 0; filtering < std::size(kaLevel); ++filtering) {
        app.m_config.TextureFiltering = filtering;
        EXPECT_EQ(app.AnisotropyLevel(7), kaLevel[filtering]) << filtering;
    }
}

// A save service whose pending writes the test controls.
class FakeSave final : public IQvSave
{
public:
    bool Init() override { return true; }
    bool FIsActive() override { return true; }
    void SetAllowed(bool fAllowed) override { fAccepts = fAllowed; }
    bool FIsAllowed() override { return fAccepts; }
    std::string GetSaveFolder() override { return std::string(); }
    bool BeginBatch() override { return fAccepts; }
    void EndBatch() override {}
    bool FIsBusy() override { return fPending; }
    uint32_t WriteFile(const char *, const void *, uint64_t) override { return kSaveFailed; }
    uint32_t ReadFile(const char *, void *, uint64_t, uint64_t *) override { return kSaveNotFound; }
    uint32_t RemoveFile(const char *) override { return kSaveFailed; }
    bool FileExists(const char *) override { return false; }
    std::vector<SaveFileInfo> FindSaveFiles(const PfnSaveFilter &) override { return {}; }
    uint32_t CreateBackups(const char *, PfnBackupName, int) override { return kSaveFailed; }
    bool fAccepts = true;
    bool fPending = false;
};

TEST(QvAppQuit, ConfirmedQuitWaitsForSavesAtMostTheBound)
{
    qmtest::FakeEngine engine;
    FakeSave save;
    qmtest::CaptureLog log;
    SQvQuitState quit;
    EXPECT_TRUE(FQuitKeepsRunning(&quit, &engine, &save, &log, 1000)); // nothing requested

    quit.fRequested = true;
    save.fPending = true;
    EXPECT_TRUE(FQuitKeepsRunning(&quit, &engine, &save, &log, 1000));
    EXPECT_TRUE(quit.fConfirmed);
    EXPECT_FALSE(save.fAccepts);
    EXPECT_TRUE(FQuitKeepsRunning(&quit, &engine, &save, &log, 1000 + kmsQuitSaveWaitMax - 1));
    EXPECT_FALSE(FQuitKeepsRunning(&quit, &engine, &save, &log, 1000 + kmsQuitSaveWaitMax));
    const std::vector<std::string> expected = {
        "App|Quit request confirmed by user", "App|Waiting for pending saves before quitting",
        "App|Pending saves did not finish within 30000 ms; quitting without them"};
    EXPECT_EQ(log.lines, expected);
}

TEST(QvAppQuit, QuitEndsAsSoonAsTheSavesAreWritten)
{
    qmtest::FakeEngine engine;
    FakeSave save;
    SQvQuitState quit;
    quit.fRequested = true;
    save.fPending = true;
    EXPECT_TRUE(FQuitKeepsRunning(&quit, &engine, &save, nullptr, 0));
    EXPECT_TRUE(FQuitKeepsRunning(&quit, &engine, &save, nullptr, 5));
    save.fPending = false;
    EXPECT_FALSE(FQuitKeepsRunning(&quit, &engine, &save, nullptr, 6));
    // Without a save service there is nothing to wait for.
    SQvQuitState quitNoSave;
    quitNoSave.fRequested = true;
    EXPECT_FALSE(FQuitKeepsRunning(&quitNoSave, &engine, nullptr, nullptr, 0));
}

TEST(QvAppQuit, OpenDialogKeepsRunningAndCancelEndsTheRequest)
{
    qmtest::FakeEngine engine;
    qmtest::CaptureLog log;
    SQvQuitState quit;
    quit.fRequested = true;
    engine.quitResult = kQuitDialogOpen;
    EXPECT_TRUE(FQuitKeepsRunning(&quit, &engine, nullptr, &log, 0));
    EXPECT_TRUE(quit.fRequested);
    engine.quitResult = kQuitDialogCancelled;
    EXPECT_TRUE(FQuitKeepsRunning(&quit, &engine, nullptr, &log, 0));
    EXPECT_FALSE(quit.fRequested);
    EXPECT_EQ(log.lines, std::vector<std::string>{"App|Quit request canceled by user"});
}

TEST_F(AppTest, QuitDialogIsShownAgainAfterACancel)
{
    QvAppImpl app;
    app.m_pengine = &m_engine;
    app.SetReadyForFrames(1);
    app.RequestQuit(0);
    app.RequestQuit(0);
    EXPECT_EQ(m_engine.cQuitDialogShown, 1);
    m_engine.quitResult = kQuitDialogCancelled;
    EXPECT_TRUE(app.Update(0.016f));
    app.RequestQuit(0);
    EXPECT_EQ(m_engine.cQuitDialogShown, 2);
    m_engine.quitResult = kQuitDialogConfirmed;
    EXPECT_FALSE(app.Update(0.016f));
}

TEST_F(AppTest, UpdateBeforeTheWindowExistsOnlyKeepsRunning)
{
    QvAppImpl app;
    app.m_pengine = &m_engine;
    app.RequestQuit(0);
    EXPECT_TRUE(app.Update(0.016f));
    EXPECT_EQ(app.m_pmemoryReport->FrameCount(), 0u);
    app.SetReadyForFrames(1);
    m_engine.quitResult = kQuitDialogOpen;
    EXPECT_TRUE(app.Update(0.016f));
    EXPECT_EQ(app.m_pmemoryReport->FrameCount(), 1u);
}

TEST_F(AppTest, ServicesSeeEachOtherInTableOrderFromStartToStop)
{
    ASSERT_TRUE(CreateServices());
    IQvApp *papp = GetApp();
    ASSERT_NE(papp, nullptr);
    // The system information service exists before the application object, which fills it.
    EXPECT_STREQ(GetSystemInformation()->GetString(kSysInfoProcessor), papp->PszProcessorName());
    papp->SetStartupConfig(StartupConfig());
    papp->ReadVersionInfo(nullptr);
    const SQvStartupConfig config = StartupConfig("-nolauncher");
    ASSERT_TRUE(PreInitApp(&config, &m_engine));
    ASSERT_TRUE(papp->Init());

    // The application object goes after the window, settings and devices, before the save
    // service and the log.
    struct
    {
        bool fRan = false, fWindow, fSettings, fD3D, fLocalization, fSave, fLog;
    } seen;
    m_engine.pfnOnShutdown = [&seen] {
        seen = {true,
                GetGameWindow() != nullptr,
                GetSettings() != nullptr,
                GetD3D() != nullptr,
                GetLocalization() != nullptr,
                GetSave() != nullptr,
                GetLog() != nullptr};
    };
    DestroyServices();
    EXPECT_TRUE(seen.fRan);
    EXPECT_FALSE(seen.fWindow);
    EXPECT_FALSE(seen.fSettings);
    EXPECT_FALSE(seen.fD3D);
    EXPECT_FALSE(seen.fLocalization);
    EXPECT_TRUE(seen.fSave);
    EXPECT_TRUE(seen.fLog);
}

TEST(QvServicesAlloc, BlockFromBeforeTheTableWentIsFreedByItsOwnHeap)
{
    qmtest::ScopedHome home("alloc");
    ASSERT_TRUE(CreateServices());
    void *pv = Alloc(48);
    ASSERT_NE(pv, nullptr);
    DestroyServices();
    Free(pv); // the sanitizer build reports a block handed to the wrong allocator
    void *pvLate = Alloc(16);
    Free(pvLate);
}

TEST(QvCommandLine, JoinedArgumentsSplitBackUnchanged)
{
    const std::vector<std::vector<std::string>> kaArgs = {
        {},
        {"-nolauncher"},
        {"a b", "c"},
        {""},
        {"say \"hi\"", "tail\\"},
        {"dir\\sub\\", "\\\\server\\share"},
        {"-job-threads", "4", "-join:abc"},
    };
    for (const std::vector<std::string> &args : kaArgs)
        EXPECT_EQ(SplitCommandLine(JoinCommandLine(args).c_str()), args) << JoinCommandLine(args);
    EXPECT_EQ(SplitCommandLine("  a\t\"b c\"d  \"\" "), (std::vector<std::string>{"a", "b cd", ""}));
    EXPECT_TRUE(FHasSwitch("x \"-launcher\" y", "-launcher"));
    EXPECT_FALSE(FHasSwitch("x -launcherz y", "-launcher"));
    EXPECT_FALSE(FHasSwitch(nullptr, "-launcher"));
}

} // namespace
