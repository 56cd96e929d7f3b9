#include "extern/qvapp/Src/qvappimpl.h"
#include "extern/qvapp/Src/qvd3d.h"
#include "extern/qvapp/Src/qvstreamline.h"
#include "tests/extern/qvapp/appfixture.h"
#include "tests/extern/qvapp/signfixture.h"

#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace qv;
using qmtest::AppTest;

std::string Narrow(const std::u16string &text)
{
    return WideToMultiByte(text.data(), int(text.size()), kcpUtf8);
}

struct tm Stamp()
{
    struct tm local
    {
    };
    local.tm_year = 2026 - 1900;
    local.tm_mon = 0;
    local.tm_mday = 2;
    local.tm_hour = 3;
    local.tm_min = 4;
    local.tm_sec = 5;
    return local;
}

TEST_F(AppTest, ScreenshotsWithinOneSecondGetDistinctNames)
{
    const std::string folder = m_home.Dir() + "/shots/";
    std::filesystem::create_directories(folder);
    const std::u16string wfolder = MultiByteToWide(folder.data(), int(folder.size()));
    const std::u16string first = QvAppImpl::ReserveScreenshotPath(wfolder, Stamp());
    const std::u16string second = QvAppImpl::ReserveScreenshotPath(wfolder, Stamp());
    const std::u16string third = QvAppImpl::ReserveScreenshotPath(wfolder, Stamp());
    EXPECT_EQ(Narrow(first), folder + "20260102030405.png");
    EXPECT_EQ(Narrow(second), folder + "20260102030405_1.png");
    EXPECT_EQ(Narrow(third), folder + "20260102030405_2.png");
    EXPECT_TRUE(std::filesystem::exists(Narrow(first)));
    // No folder, no file: never the working directory.
    EXPECT_EQ(QvAppImpl::ReserveScreenshotPath(u"", Stamp()), u"");
}

TEST_F(AppTest, BadScreenshotBitmapIsLoggedAndNothingIsWritten)
{
    ASSERT_TRUE(CreateServices());
    ASSERT_TRUE(GetLog()->Open());
    const std::string path = m_home.Dir() + "/bad.png";
    const uint32_t pixel = 0;
    EXPECT_FALSE(GetApp()->SaveScreenshotPng(MultiByteToWide(path.data(), int(path.size())), &pixel, 4, 4, 2,
                                             kDxgiFormatR8G8B8A8));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_NE(
        LogText().find("[QvApp] Failed to create bitmap when saving screenshot to PNG. HRESULT: 0x80070057"),
        std::string::npos);
}

// A fake frame-generation interposer: what it was started with, and whether it was shut down.
struct SFakeInterposer
{
    static inline int s_result = 0;
    static inline int s_cInit = 0;
    static inline int s_cShutdown = 0;
    static inline SQvStreamlinePreferences s_prefs;
    static inline uint64_t s_sdkVersion = 0;
    static inline std::vector<uint32_t> s_afeature;

    static int Init(const SQvStreamlinePreferences *pprefs, uint64_t sdkVersion)
    {
        ++s_cInit;
        s_prefs = *pprefs;
        s_sdkVersion = sdkVersion;
        s_afeature.assign(pprefs->featuresToLoad, pprefs->featuresToLoad + pprefs->numFeaturesToLoad);
        return s_result;
    }
    static int Shutdown()
    {
        ++s_cShutdown;
        return 0;
    }
    static void Install(bool fSigned, int result)
    {
        s_result = result;
        s_cInit = s_cShutdown = 0;
        modules::SImage image;
        image.procs["slInit"] = reinterpret_cast<modules::PfnProc>(&Init);
        image.procs["slShutdown"] = reinterpret_cast<modules::PfnProc>(&Shutdown);
        qvtest::InstallLibrary(kszStreamlineLibrary, image, fSigned);
    }
};

class StreamlineTest : public AppTest
{
protected:
    StreamlineTest()
    {
        EXPECT_TRUE(CreateServices());
        EXPECT_TRUE(GetLog()->Open());
    }
};

TEST_F(StreamlineTest, AbsentInterposerLeavesTheFallbackPath)
{
    QvAppImpl app;
    EXPECT_EQ(app.PStreamlineModule(), nullptr);
    EXPECT_NE(
        LogText().find("[QvApp] Streamline lib \"sl.interposer.dll\" could not be found, or its signature "
                       "could not be verified.\n"),
        std::string::npos);
}

TEST_F(StreamlineTest, NoStreamlineSwitchNeverLoadsTheLibrary)
{
    SFakeInterposer::Install(true, 0);
    QvAppImpl app;
    app.ParseCommandLine("-noStreamline");
    EXPECT_EQ(app.PStreamlineModule(), nullptr);
    EXPECT_EQ(SFakeInterposer::s_cInit, 0);
    EXPECT_EQ(modules::LoadedCount(), 0);
    EXPECT_NE(LogText().find("[QvApp] Streamline was disabled by the application.\n"), std::string::npos);
}

TEST_F(StreamlineTest, UnsignedInterposerIsNeverLoaded)
{
    SFakeInterposer::Install(false, 0);
    QvAppImpl app;
    EXPECT_EQ(app.PStreamlineModule(), nullptr);
    EXPECT_EQ(SFakeInterposer::s_cInit, 0);
    EXPECT_EQ(modules::LoadedCount(), 0);
}

TEST_F(StreamlineTest, SignedInterposerStartsWithTheGamesFeaturesAndStopsWithTheApp)
{
    SFakeInterposer::Install(true, 0);
    {
        QvAppImpl app;
        EXPECT_NE(app.PStreamlineModule(), nullptr);
        EXPECT_EQ(app.PStreamlineModule(), app.PStreamlineModule());
        EXPECT_EQ(SFakeInterposer::s_cInit, 1);
        EXPECT_EQ(SFakeInterposer::s_afeature, (std::vector<uint32_t>{1000, 4, 3, 0}));
        EXPECT_EQ(SFakeInterposer::s_prefs.renderAPI, 1u);
        EXPECT_EQ(SFakeInterposer::s_prefs.flags, 2u);
        EXPECT_FALSE(SFakeInterposer::s_prefs.showConsole);
        EXPECT_EQ(SFakeInterposer::s_sdkVersion & 0xffff, 0xfedcu);
        EXPECT_NE(LogText().find("[QvApp] Streamline was successfully initialized.\n"), std::string::npos);
    }
    EXPECT_EQ(SFakeInterposer::s_cShutdown, 1);
    EXPECT_EQ(modules::LoadedCount(), 0);
}

TEST_F(StreamlineTest, FailedStartIsNamedUnloadedAndNotRetried)
{
    SFakeInterposer::Install(true, 5);
    QvAppImpl app;
    EXPECT_EQ(app.PStreamlineModule(), nullptr);
    EXPECT_EQ(app.PStreamlineModule(), nullptr);
    EXPECT_EQ(SFakeInterposer::s_cInit, 1);
    EXPECT_EQ(modules::LoadedCount(), 0);
    EXPECT_NE(
        LogText().find("[QvApp] Error initialising streamline. Error: Result::eErrorDeviceNotCreated\n"),
        std::string::npos);
    EXPECT_STREQ(PszStreamlineResult(38), "Result::eErrorInvalidState");
    EXPECT_STREQ(PszStreamlineResult(39), "Unknown");
    EXPECT_STREQ(PszStreamlineResult(0), "Unknown");
}

} // namespace
