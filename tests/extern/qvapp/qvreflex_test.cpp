#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "extern/qvapp/Src/qvreflex.h"
#include "tests/extern/qvapp/appfixture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace qv;
using qmtest::AppTest;

class ReflexTest : public AppTest
{
protected:
    ReflexTest()
    {
        EXPECT_TRUE(CreateServices());
        EXPECT_TRUE(GetLog()->Open());
    }
};

TEST_F(ReflexTest, ServiceLivesInItsSlotWithEverythingOff)
{
    IQvReflex *preflex = GetReflex();
    ASSERT_NE(preflex, nullptr);
    EXPECT_FALSE(preflex->FLowLatencyOn());
    EXPECT_FALSE(preflex->FMarkersOn());
    EXPECT_FALSE(preflex->FIsReflexSupported());
    EXPECT_FALSE(preflex->FIsFrameGenSupported());
    EXPECT_FALSE(preflex->FOptionsUnlocked());
    EXPECT_TRUE(preflex->FFrameGenOffInMenus());
    DestroyServices();
    EXPECT_EQ(GetReflex(), nullptr);
}

TEST_F(ReflexTest, WithoutDriverInterfacesOnlyNotSupportedIsLogged)
{
    IQvReflex *preflex = GetReflex();
    SQvGraphicsConfig config;
    InitGraphicsConfig(&config);
    config.ReflexMode = 3;
    config.FrameGen = kFrameGenDlss;
    preflex->ApplyConfig(config);
    EXPECT_FALSE(preflex->FLowLatencyOn());
    EXPECT_FALSE(preflex->FMarkersOn());
    EXPECT_FALSE(preflex->FIsMarkerSupported());

    // The frame's calls then do nothing and log nothing.
    preflex->Sleep();
    preflex->SetFrameId(7);
    preflex->SetMarker(kReflexMarkerInputSample, 7);
    EXPECT_EQ(preflex->SetOptions(7, false), 0u);
    EXPECT_EQ(preflex->FrameId(), 7u);

    const std::string log = LogText();
    EXPECT_NE(log.find("[Reflex] Not supported.\n"), std::string::npos);
    EXPECT_EQ(log.find("[Reflex] SetMarker failed"), std::string::npos);
    EXPECT_EQ(log.find("[Reflex] Sleep failed"), std::string::npos);
}

TEST_F(ReflexTest, CommandLineSwitchesInEitherSpelling)
{
    const struct
    {
        const char *pszCommandLine;
        bool fUnlocked;
        bool fOffInMenus;
        const char *pszResult; // expected text at the returned position, null for none
    } kaCase[] = {
        {"", false, true, nullptr},
        {"-unlockReflexOptions", true, true, nullptr},
        {"-x -unlockreflexoptions", true, true, nullptr},
        {"-disallowDLSSGOffInMenu", false, false, "-disallowDLSSGOffInMenu"},
        {"-unlockReflexOptions -disallowdlssgoffinmenu -y", true, false, "-disallowdlssgoffinmenu -y"},
        {"-UNLOCKREFLEXOPTIONS", false, true, nullptr},
    };
    for (const auto &c : kaCase) {
        std::unique_ptr<IQvReflex> preflex(NewReflex());
        const char *pszAt = preflex->ParseCommandLine(c.pszCommandLine);
        EXPECT_EQ(preflex->FOptionsUnlocked(), c.fUnlocked) << c.pszCommandLine;
        EXPECT_EQ(preflex->FFrameGenOffInMenus(), c.fOffInMenus) << c.pszCommandLine;
        if (c.pszResult) {
            EXPECT_STREQ(pszAt, c.pszResult);
        } else {
            EXPECT_EQ(pszAt, nullptr) << c.pszCommandLine;
        }
    }
    std::unique_ptr<IQvReflex> preflex(NewReflex());
    EXPECT_EQ(preflex->ParseCommandLine(nullptr), nullptr);
}

TEST(ReflexFrameGen, ModeNeedsDlssFrameGenAndLowLatencyAndIsOffInMenusUnlessKept)
{
    const struct
    {
        uint32_t frameGen;
        bool fLowLatency;
        bool fInMenu;
        bool fOffInMenus;
        uint32_t mode;
    } kaCase[] = {
        {kFrameGenDlss, true, false, true, 1},
        {kFrameGenDlss, false, false, true, 0}, // never on while low latency is off
        {1, true, false, true, 0},              // the other vendor's frame generation
        {0, true, false, true, 0},
        {kFrameGenDlss, true, true, true, 0},  // menu open: off by default
        {kFrameGenDlss, true, true, false, 1}, // "-disallowDLSSGOffInMenu": stays on
        {kFrameGenDlss, false, true, false, 0},
    };
    for (const auto &c : kaCase) {
        EXPECT_EQ(FrameGenModeForFrame(c.frameGen, c.fLowLatency, c.fInMenu, c.fOffInMenus), c.mode)
            << c.frameGen << " " << c.fLowLatency << " " << c.fInMenu << " " << c.fOffInMenus;
    }
}

} // namespace
