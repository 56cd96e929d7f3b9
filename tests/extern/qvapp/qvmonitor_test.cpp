#include "extern/qvapp/Src/qvdxgi.h"
#include "extern/qvapp/Src/qvmonitor.h"
#include "extern/qvapp/Src/qvswapchain.h"
#include "extern/standin/dxgi/dxgi.h"
#include "tests/extern/qvapp/appfixture.h"
#include "tests/extern/qvapp/crashchild.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace qv;

TEST(QvMonitor, PhysicalAspectsSnapWithinClosedIntervals)
{
    EXPECT_FLOAT_EQ(QvMonitorImpl::RoundedAspect(1.7768f), 16.0f / 9.0f);
    EXPECT_FLOAT_EQ(QvMonitorImpl::RoundedAspect(1.27f), 1.25f);
    EXPECT_FLOAT_EQ(QvMonitorImpl::RoundedAspect(1.28f), 1.28f);
    EXPECT_FLOAT_EQ(QvMonitorImpl::RoundedAspect(1.6f), 1.6f);
    EXPECT_FLOAT_EQ(QvMonitorImpl::RoundedAspect(1.33f), 4.0f / 3.0f);
}

class MonitorServiceTest : public qmtest::AppTest
{
protected:
    MonitorServiceTest() { dxgi::Reset(); }
    ~MonitorServiceTest() override { dxgi::Reset(); }

    // The service as the platform start-up leaves it: outputs through DXGI, then the modes.
    IQvMonitor *Enumerate()
    {
        EXPECT_TRUE(CreateServices());
        EXPECT_TRUE(GetLog()->Start());
        EXPECT_TRUE(GetSwapChain()->Init(false));
        GetMonitor()->EnumerateDisplayModes();
        return GetMonitor();
    }

    static disp::SMonitorDesc Desc(std::vector<disp::SMode> amode, bool fHdr)
    {
        disp::SMonitorDesc desc = disp::DefaultMonitor();
        desc.modes = std::move(amode);
        desc.iModeCurrent = uint32_t(desc.modes.size() - 1);
        desc.hdrSupported = fHdr;
        return desc;
    }
};

TEST_F(MonitorServiceTest, ModesAreFilteredRoundedAndMarkedByTheDesktop)
{
    disp::SetMonitors({Desc({{1024, 576, 60, 1, false, false},
                             {800, 600, 60000, 1001, false, false},
                             {2560, 1440, 144, 1, false, false},
                             {1920, 1080, 60, 1, false, false}},
                            false)});
    IQvMonitor *pmonitors = Enumerate();
    ASSERT_EQ(pmonitors->MonitorCount(), 1u);
    const QvDisplayModeList &monitor = *pmonitors->PMonitor(7); // beyond the list: the last
    ASSERT_EQ(monitor.modes.size(), 3u);
    EXPECT_EQ(monitor.modes[0].width, 800u);
    EXPECT_EQ(monitor.modes[0].refreshHz, 60u);   // 59.94
    EXPECT_EQ(monitor.modes[1].exclusiveKind, 1); // larger than the 1920 x 1080 desktop
    EXPECT_EQ(monitor.modes[2].exclusiveKind, 0);
    EXPECT_FALSE(monitor.hdrSupported);
    EXPECT_EQ(QvMonitorImpl::BuildModeList(monitor, false, false, false, 2).size(), 2u);
    EXPECT_NE(pmonitors->PAdapterOfMonitor(0), nullptr);
    EXPECT_EQ(pmonitors->AdapterIndexOfMonitor(0), 0u);
    EXPECT_EQ(pmonitors->PAdapterOfMonitor(1), nullptr);
    EXPECT_EQ(pmonitors->AdapterIndexOfMonitor(1), 1u);
}

TEST_F(MonitorServiceTest, PqOutputsGetAnHdrTwinOfEveryModeAndHybridLogGammaDoesNot)
{
    disp::SetMonitors({Desc({{1280, 720, 60, 1, false, false}, {1920, 1080, 60, 1, false, false}}, true)});
    IQvMonitor *pmonitors = Enumerate();
    const QvDisplayModeList &monitor = *pmonitors->PMonitor(0);
    EXPECT_TRUE(monitor.hdrSupported);
    ASSERT_EQ(monitor.modes.size(), 4u);
    EXPECT_TRUE(monitor.modes[2].hdr);
    EXPECT_EQ(monitor.modes[3].width, 1920u);
    EXPECT_NE(LogText().find("\t\tHDR: Yes (Color Space: DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020)"),
              std::string::npos);

    DestroyServices();
    dxgi::SetHdrColorSpace(18);
    pmonitors = Enumerate();
    EXPECT_FALSE(pmonitors->PMonitor(0)->hdrSupported);
    EXPECT_EQ(pmonitors->PMonitor(0)->modes.size(), 2u);
    EXPECT_NE(LogText().find("\t\tHDR: No (Color Space: DXGI_COLOR_SPACE_YCBCR_STUDIO_GHLG_TOPLEFT_P2020)"),
              std::string::npos);
}

TEST_F(MonitorServiceTest, NoOutputGivesThePlaceholderWithTheScreenMode)
{
    disp::SetMonitors({});
    IQvMonitor *pmonitors = Enumerate();
    ASSERT_EQ(pmonitors->MonitorCount(), 1u);
    const QvDisplayModeList &monitor = *pmonitors->PMonitor(0);
    EXPECT_EQ(monitor.technicalName, "Monitor");
    ASSERT_EQ(monitor.modes.size(), 1u);
    EXPECT_EQ(monitor.modes[0].refreshHz, 60u);
    EXPECT_NE(LogText().find("[Render] No monitor found, creating one!"), std::string::npos);
    EXPECT_NE(LogText().find("***** DXGI 1.6 Not Available *****"), std::string::npos);
}

TEST_F(MonitorServiceTest, PhysicalSizeGivesThePixelAspect)
{
    disp::SMonitorDesc desc = Desc({{2560, 1440, 60, 1, false, false}}, false);
    desc.widthMm = 597;
    desc.heightMm = 336;
    disp::SetMonitors({desc});
    const QvDisplayModeList &monitor = *Enumerate()->PMonitor(0);
    EXPECT_FLOAT_EQ(monitor.roundedAspect, 16.0f / 9.0f);
    EXPECT_NEAR(double(monitor.pixelAspect), 1.0, 0.001);
    EXPECT_NE(LogText().find(", aspect = 1.78, rounded aspect = 1.78\n"), std::string::npos);

    // A 5:4 panel driven at 16:9 has wide pixels.
    desc.widthMm = 375;
    desc.heightMm = 300;
    disp::SetMonitors({desc});
    GetMonitor()->Refresh(GetDXGI()->PFactory1());
    EXPECT_FLOAT_EQ(GetMonitor()->PMonitor(0)->roundedAspect, 1.25f);
    EXPECT_NEAR(double(GetMonitor()->PMonitor(0)->pixelAspect), (300.0 * 2560) / (1440.0 * 375), 1e-4);
}

TEST_F(MonitorServiceTest, DisplayNamesComeFromTheMonitorsOwnName)
{
    disp::SMonitorDesc named = Desc({{1920, 1080, 60, 1, false, false}}, false);
    named.friendlyName = "Studio 27";
    disp::SMonitorDesc unnamed = named;
    unnamed.name = "\\\\.\\DISPLAY2";
    unnamed.left = 1920;
    unnamed.friendlyName.clear();
    unnamed.targetId = 0; // the layout gives it a target of its own
    disp::SetMonitors({named, unnamed});
    IQvMonitor *pmonitors = Enumerate();
    ASSERT_EQ(pmonitors->MonitorCount(), 2u);
    EXPECT_EQ(pmonitors->PMonitor(0)->displayName, "1: Studio 27");
    EXPECT_EQ(pmonitors->PMonitor(1)->displayName, "2");
    EXPECT_EQ(QvMonitorImpl::ReadDisplayOutputs()[0].displayName, "1: Studio 27");
}

TEST_F(MonitorServiceTest, EveryOutputHasAnAdapterRecordNamingItsLuid)
{
    disp::SetMonitors({Desc({{1920, 1080, 60, 1, false, false}}, false)});
    IQvMonitor *pmonitors = Enumerate();
    const SQvStreamlineAdapterInfo info = pmonitors->AdapterInfoOfMonitor(5); // past the end: the last
    ASSERT_NE(info.deviceLUID, nullptr);
    EXPECT_EQ(info.deviceLUIDSizeInBytes, 8u);
    EXPECT_EQ(info.structVersion, 1u);
    uint64_t luid = 0;
    std::memcpy(&luid, info.deviceLUID, sizeof(luid));
    EXPECT_EQ(luid, pmonitors->PAdapterOfMonitor(0)->Desc().luid);

    disp::SetMonitors({});
    pmonitors->Refresh(GetDXGI()->PFactory1());
    const SQvStreamlineAdapterInfo placeholder = pmonitors->AdapterInfoOfMonitor(0);
    ASSERT_NE(placeholder.deviceLUID, nullptr);
    std::memcpy(&luid, placeholder.deviceLUID, sizeof(luid));
    EXPECT_EQ(luid, 0u);
}

} // namespace
