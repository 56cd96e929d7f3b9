#include "extern/qvapp/Src/qvappimpl.h"
#include "extern/qvapp/Src/qvd3d.h"
#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "extern/qvapp/Src/qvpcoptions.h"
#include "extern/qvapp/Src/qvreflex.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvstreamline.h"
#include "tests/extern/qvapp/appfixture.h"
#include "tests/extern/qvapp/signfixture.h"

#include <ctime>
#include <filesystem>
#include <map>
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
    // Answers by feature; a feature without an answer is not supported on any adapter.
    static inline std::map<uint32_t, int> s_supported;
    static inline const SQvStreamlineAdapterInfo *s_pinfoLast = nullptr;
    static int IsFeatureSupported(uint32_t feature, const SQvStreamlineAdapterInfo *pinfo)
    {
        s_pinfoLast = pinfo;
        const auto it = s_supported.find(feature);
        return it == s_supported.end() ? 7 : it->second;
    }
    // Frame n's token is 0x1000 + n; frame s_frameTokenFails gets none.
    static inline uint32_t s_frameTokenFails = ~0u;
    static inline int s_cToken = 0;
    static int GetNewFrameToken(void **ppvToken, const uint32_t *pframe)
    {
        ++s_cToken;
        if (*pframe == s_frameTokenFails)
            return 3;
        *ppvToken = reinterpret_cast<void *>(uintptr_t(0x1000 + *pframe));
        return 0;
    }
    static inline SQvStreamlineConstants s_constants;
    static inline void *s_pvTokenConstants = nullptr;
    static inline int s_cConstants = 0;
    static int SetConstants(const SQvStreamlineConstants *pconstants, void *pvToken, uint32_t viewport)
    {
        ++s_cConstants;
        s_constants = *pconstants;
        s_pvTokenConstants = pvToken;
        return int(viewport);
    }
    static void Install(bool fSigned, int result)
    {
        s_result = result;
        s_cInit = s_cShutdown = 0;
        modules::SImage image;
        image.procs["slInit"] = reinterpret_cast<modules::PfnProc>(&Init);
        image.procs["slShutdown"] = reinterpret_cast<modules::PfnProc>(&Shutdown);
        image.procs["slIsFeatureSupported"] = reinterpret_cast<modules::PfnProc>(&IsFeatureSupported);
        image.procs["slGetNewFrameToken"] = reinterpret_cast<modules::PfnProc>(&GetNewFrameToken);
        image.procs["slSetConstants"] = reinterpret_cast<modules::PfnProc>(&SetConstants);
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
    EXPECT_STREQ(PszStreamlineResult(0), "Result::eOk");
}

TEST_F(StreamlineTest, LatencyServiceAsksTheInterposerWhatTheAdapterSupports)
{
    IQvReflex *preflex = GetReflex();
    ASSERT_NE(preflex, nullptr);
    // Without the interposer nothing is supported and nothing is asked.
    preflex->DetectSupport(0);
    EXPECT_FALSE(preflex->FIsReflexSupported());
    EXPECT_EQ(LogText().find("[QvReflex]"), std::string::npos);
    DestroyServices();
    ASSERT_TRUE(CreateServices());
    ASSERT_TRUE(GetLog()->Open());
    preflex = GetReflex();
    SFakeInterposer::Install(true, 0);
    SFakeInterposer::s_supported = {{3, 0}, {4, 0}};
    preflex->DetectSupport(0);
    preflex->DetectFrameGenSupport(0);
    EXPECT_TRUE(preflex->FIsReflexSupported());
    EXPECT_TRUE(preflex->FIsMarkerSupported());
    EXPECT_FALSE(preflex->FIsFrameGenSupported());
    ASSERT_NE(SFakeInterposer::s_pinfoLast, nullptr);
    const std::string log = LogText();
    EXPECT_NE(log.find("[QvReflex] Reflex support result:Result::eOk\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[QvReflex] DLSSG support result:Result::eErrorAdapterNotSupported\n"), std::string::npos);
    // The latency list offers the two low-latency modes now.
    SQvGraphicsConfig config;
    config.ReflexMode = 2;
    std::vector<std::u16string> choices;
    int32_t raw = -1;
    PFindPcOptionDef(2042)->GetChoices(config, false, &choices, &raw);
    EXPECT_EQ(choices.size(), 4u);
    EXPECT_EQ(raw, 2);
    SFakeInterposer::s_supported.clear();
}

TEST_F(StreamlineTest, FrameTokensComeFromTheInterposerInARingOfThree)
{
    IQvReflex *preflex = GetReflex();
    preflex->SetFrameId(5); // no interposer: no token
    EXPECT_EQ(preflex->PRenderFrameToken(), nullptr);
    DestroyServices();
    ASSERT_TRUE(CreateServices());
    ASSERT_TRUE(GetLog()->Open());
    preflex = GetReflex();
    SFakeInterposer::Install(true, 0);
    const auto token = [](uint32_t frame) { return reinterpret_cast<void *>(uintptr_t(0x1000 + frame)); };
    for (uint32_t frame : {10u, 11u, 12u})
        preflex->SetFrameId(frame);
    EXPECT_EQ(preflex->PPreviousFrameToken(), token(11));
    EXPECT_EQ(preflex->PRenderFrameToken(), token(10)); // the renderer runs two frames behind
    GetApp()->SetRenderHandOver(true);
    EXPECT_EQ(preflex->PRenderFrameToken(), token(11));

    // A marker takes a token only for an empty entry.
    SFakeInterposer::s_cToken = 0;
    preflex->SetMarker(kReflexMarkerRenderSubmitStart, 14);
    EXPECT_EQ(SFakeInterposer::s_cToken, 0);

    SFakeInterposer::s_frameTokenFails = 13;
    preflex->SetFrameId(13);
    SFakeInterposer::s_frameTokenFails = ~0u;
    EXPECT_NE(LogText().find("[QvReflex] Failed to acquire SL frame token. Error: Result::eErrorOSOutOfDate\n"),
              std::string::npos);
}

TEST_F(StreamlineTest, FrameGenConstantsAreWantedOnlyWhileFrameGenerationRuns)
{
    IQvApp *papp = GetApp();
    IQvReflex *preflex = GetReflex();
    SQvStreamlineConstants constants;
    constants.cameraNear = 12.0f;
    EXPECT_FALSE(papp->FWantsFrameGenConstants(nullptr, 1));
    EXPECT_EQ(papp->SetFrameGenConstants(constants, nullptr), kStreamlineNotLoaded);

    SFakeInterposer::Install(true, 0);
    SFakeInterposer::s_supported = {{3, 0}, {4, 0}, {1000, 0}};
    ASSERT_NE(papp->PStreamlineModule(), nullptr);
    SQvGraphicsConfig config;
    InitGraphicsConfig(&config);
    config.ReflexMode = 2;
    preflex->ApplyConfig(config);
    preflex->DetectFrameGenSupport(0);
    EXPECT_FALSE(papp->FWantsFrameGenConstants(nullptr, 1)); // no frame's mode yet
    // DLSS frame generation in the configuration in force.
    const_cast<SQvGraphicsConfig *>(papp->PGraphicsConfig())->FrameGen = kFrameGenDlss;
    EXPECT_EQ(preflex->SetOptions(1, false), 1u);
    EXPECT_TRUE(papp->FWantsFrameGenConstants(nullptr, 1));
    EXPECT_EQ(preflex->SetOptions(2, true), 0u); // a menu is open
    EXPECT_FALSE(papp->FWantsFrameGenConstants(nullptr, 2));
    SFakeInterposer::s_supported.clear();

    SFakeInterposer::s_cConstants = 0;
    void *pvToken = reinterpret_cast<void *>(uintptr_t(0x77));
    EXPECT_EQ(papp->SetFrameGenConstants(constants, pvToken), 0); // viewport 0
    EXPECT_EQ(SFakeInterposer::s_cConstants, 1);
    EXPECT_EQ(SFakeInterposer::s_pvTokenConstants, pvToken);
    EXPECT_EQ(SFakeInterposer::s_constants.cameraNear, 12.0f);
}

} // namespace
