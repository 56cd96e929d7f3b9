#include "extern/standin/display/display.h"
#include "extern/standin/window/window.h"

#include <gtest/gtest.h>

namespace {

// The display layout is process-wide: every test starts from the default and leaves it so.
class DisplayTest : public testing::Test
{
protected:
    DisplayTest() { disp::ResetMonitors(); }
    ~DisplayTest() override { disp::ResetMonitors(); }

    // A second monitor right of the default one, 1280x1024 with a task bar at its bottom.
    static std::vector<disp::SMonitorDesc> TwoMonitors()
    {
        disp::SMonitorDesc second{};
        second.name = "\\\\.\\DISPLAY2";
        second.left = 1920;
        second.insetBottom = 40;
        second.modes = {{1024, 768, 60, 1, false, false}, {1280, 1024, 75, 1, false, false}};
        second.iModeCurrent = 1;
        return {disp::DefaultMonitor(), second};
    }
};

TEST_F(DisplayTest, HeadlessMachineHasOne1080pMonitorAt60Hz)
{
    ASSERT_EQ(disp::MonitorCount(), 1u);
    disp::SMonitorInfo info{};
    ASSERT_TRUE(disp::GetMonitorInfo(disp::MonitorHandle(0), &info));
    EXPECT_TRUE(info.fPrimary);
    EXPECT_EQ(info.rcMonitor.right - info.rcMonitor.left, 1920);
    EXPECT_EQ(info.rcMonitor.bottom - info.rcMonitor.top, 1080);
    disp::SMode mode{};
    ASSERT_TRUE(disp::GetCurrentMode(disp::MonitorHandle(0), &mode));
    EXPECT_EQ(mode.refreshNumerator / mode.refreshDenominator, 60u);
    uint32_t cx = 0, cy = 0;
    disp::PrimarySize(&cx, &cy);
    EXPECT_EQ(cx, 1920u);
    EXPECT_EQ(cy, 1080u);
    EXPECT_EQ(disp::MonitorHandle(1), nullptr);
}

TEST_F(DisplayTest, RectanglesFindTheMonitorTheyMostlyCover)
{
    disp::SetMonitors(TwoMonitors());
    struct SCase
    {
        disp::SRect rc;
        uint32_t flags;
        int32_t iExpected; // -1: none
    } const aCase[] = {
        {{100, 100, 500, 500}, disp::kMonitorDefaultToNull, 0},
        {{1800, 0, 2400, 400}, disp::kMonitorDefaultToNull, 1}, // more of it on the second
        {{1700, 0, 2000, 400}, disp::kMonitorDefaultToNull, 0},
        {{5000, 5000, 5100, 5100}, disp::kMonitorDefaultToNull, -1},
        {{5000, 0, 5100, 100}, disp::kMonitorDefaultToNearest, 1},
        {{-900, 0, -800, 100}, disp::kMonitorDefaultToNearest, 0},
        {{5000, 5000, 5100, 5100}, disp::kMonitorDefaultToPrimary, 0},
    };
    for (const SCase &c : aCase) {
        const disp::HMonitor hmon = disp::MonitorFromRect(c.rc, c.flags);
        EXPECT_EQ(hmon ? disp::MonitorIndex(hmon) : -1, c.iExpected) << c.rc.left << "," << c.rc.top;
    }
    disp::SMonitorInfo info{};
    ASSERT_TRUE(disp::GetMonitorInfo(disp::MonitorHandle(1), &info));
    EXPECT_EQ(info.rcWork.bottom, 1024 - 40);
    EXPECT_FALSE(info.fPrimary);
}

TEST_F(DisplayTest, HandlesOfAReplacedLayoutAreStale)
{
    const disp::HMonitor hOld = disp::MonitorHandle(0);
    disp::SetMonitors(TwoMonitors());
    disp::SMonitorInfo info{};
    EXPECT_FALSE(disp::GetMonitorInfo(hOld, &info));
    EXPECT_EQ(disp::MonitorIndex(hOld), -1);
    disp::SetMonitors({});
    EXPECT_EQ(disp::MonitorCount(), 0u);
    EXPECT_EQ(disp::MonitorFromPoint(0, 0, disp::kMonitorDefaultToPrimary), nullptr);
}

TEST_F(DisplayTest, ModeChangeTakesOnlyListedModesAndResizesTheMonitor)
{
    disp::SetMonitors(TwoMonitors());
    const disp::HMonitor hmon = disp::MonitorHandle(1);
    EXPECT_EQ(disp::ChangeDisplayMode(hmon, {800, 600, 60, 1, false, false}), disp::kDispChangeBadMode);
    EXPECT_EQ(disp::ChangeDisplayMode(hmon, {1024, 768, 75, 1, false, false}), disp::kDispChangeBadMode);
    EXPECT_EQ(disp::ChangeDisplayMode(nullptr, {1024, 768, 60, 1, false, false}), disp::kDispChangeFailed);

    EXPECT_EQ(disp::ChangeDisplayMode(hmon, {1024, 768, 120, 2, false, false}), disp::kDispChangeSuccessful);
    disp::SMonitorInfo info{};
    ASSERT_TRUE(disp::GetMonitorInfo(hmon, &info));
    EXPECT_EQ(info.rcMonitor.left, 1920);
    EXPECT_EQ(info.rcMonitor.right, 1920 + 1024);
    EXPECT_EQ(info.rcWork.bottom, 768 - 40);
    disp::SMode mode{};
    ASSERT_TRUE(disp::GetCurrentMode(hmon, &mode));
    EXPECT_EQ(mode.width, 1024u);
}

intptr_t QuietProc(wnd::HWnd, uint32_t, uintptr_t, intptr_t)
{
    return 0;
}

TEST_F(DisplayTest, ModeChangeTellsTopLevelWindows)
{
    ASSERT_TRUE(wnd::RegisterClass({0, QuietProc, nullptr, "DisplayTestClass"}));
    const wnd::HWnd hwnd =
        wnd::CreateWindowEx(0, "DisplayTestClass", "", wnd::kWsPopup, 0, 0, 100, 100, nullptr);
    ASSERT_NE(hwnd, nullptr);
    ASSERT_EQ(disp::ChangeDisplayMode(disp::MonitorHandle(0), {1280, 720, 60, 1, false, false}),
              disp::kDispChangeSuccessful);
    wnd::SMsg msg{};
    bool fSeen = false;
    while (wnd::PeekMessage(&msg, true))
        if (msg.hwnd == hwnd && msg.message == wnd::kWmDisplayChange) {
            fSeen = true;
            EXPECT_EQ(msg.lParam, intptr_t(1280 | (720 << 16)));
        }
    EXPECT_TRUE(fSeen);
    EXPECT_TRUE(wnd::DestroyWindow(hwnd));
    EXPECT_TRUE(wnd::UnregisterClass("DisplayTestClass"));
}

} // namespace
