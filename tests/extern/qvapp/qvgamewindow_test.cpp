#include "extern/qvapp/Src/qvevent.h"
#include "extern/qvapp/Src/qvgamecallbacks.h"
#include "extern/qvapp/Src/qvgamestate.h"
#include "extern/qvapp/Src/qvgamewindow.h"
#include "extern/qvapp/Src/qvmonitor.h"
#include "extern/qvapp/Src/qvresourceloader.h"
#include "extern/qvapp/Src/qvswapchain.h"
#include "extern/standin/gdi/gdi.h"
#include "extern/standin/window/window.h"
#include "tests/extern/qvapp/appfixture.h"
#include "tests/extern/qvapp/fakeapp.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace qv;

constexpr auto kdtHangGuard = std::chrono::seconds(10);

// The engine as the window sees it: how many messages the procedure saw (message thread) and
// the focus changes it was told of (game thread).
class WindowEngine final : public IQvGameCallbacks
{
public:
    bool FForceFirstRun() override { return false; }
    bool FAllowGraphicsApi(int) override { return true; }
    void OnWindowMessage(void *, uint32_t message, uintptr_t wParam, intptr_t) override
    {
        if (message == kWmSentinel)
            sentinelSeen.store(wParam);
    }
    void OnFocusChanged(bool fFocused) override { focus.push_back(fFocused); }
    int QuitDialogResult() override { return kQuitDialogOpen; }
    void ShowQuitDialog(int) override {}
    void OnDisplaySettingsApplied(const SQvGraphicsConfig &) override {}
    void OnGraphicsConfigApplied(const SQvGraphicsConfig &) override {}
    void GetGpuDefaults(SQvGpuDefaults *) override {}
    void OnSwapChainChangeBegin() override {}
    void OnSwapChainChangeEnd() override {}
    void OnRendererCreate(void *) override {}
    void FillFirstRunConfig(SQvGraphicsConfig *) override {}
    bool FFrameGenInMenus(uint8_t) override { return false; }
    void FillMemorySummary(char *, size_t) override {}
    void OnShutdown() override {}

    static constexpr uint32_t kWmSentinel = wnd::kWmUser + 0x7f;
    std::atomic<uintptr_t> sentinelSeen{0};
    std::vector<bool> focus;
};

uintptr_t MakeLong(int32_t lo, int32_t hi)
{
    return uintptr_t(uint16_t(lo)) | (uintptr_t(uint16_t(hi)) << 16);
}

class GameWindowTest : public qmtest::AppTest
{
protected:
    GameWindowTest()
    {
        EXPECT_TRUE(CreateServices());
        EXPECT_TRUE(GetLog()->Start());
        GetSwapChain()->Init(false);
        GetMonitor()->EnumerateDisplayModes();
        m_app.pengine = &m_engine;
        m_app.config.Fullscreen = false;
        m_app.config.WindowLeft = 100;
        m_app.config.WindowTop = 50;
        m_app.config.WindowWidth = m_app.config.UserWindowWidth = 1280;
        m_app.config.WindowHeight = m_app.config.UserWindowHeight = 720;
    }
    ~GameWindowTest() override
    {
        if (m_pwindow && wnd::IsWindow(m_pwindow->PWindowHandle()))
            wnd::DestroyWindow(m_pwindow->PWindowHandle());
        m_pwindow.reset();
        Pump();
        wnd::UnregisterClass(kszWindowClass);
    }

    // The window created on this thread, which then plays the message thread's part.
    QvGameWindowImpl &Create(uint64_t modeFlags = kWindowModeShow)
    {
        m_pwindow = std::make_unique<QvGameWindowImpl>(nullptr, &m_app, &m_state);
        m_pwindow->LoadSystemMenuText();
        m_pwindow->CreateGameWindow({nullptr, nullptr, modeFlags});
        Pump();
        m_pwindow->Update(0.016f); // takes the activation of the first show
        Pump();
        m_engine.focus.clear();
        m_app.ClearCalls();
        return *m_pwindow;
    }

    // Dispatches what was posted to this thread's windows.
    static void Pump()
    {
        wnd::SMsg msg{};
        while (wnd::PeekMessage(&msg, true))
            wnd::DispatchMessage(&msg);
    }

    // The window procedure gets a message, then the frame runs.
    void Deliver(uint32_t message, uintptr_t wParam, intptr_t lParam)
    {
        wnd::PostMessage(m_pwindow->PWindowHandle(), message, wParam, lParam);
        Pump();
    }

    std::vector<std::string> CallNames()
    {
        std::vector<std::string> names;
        for (const qmtest::FakeApp::SCall &call : m_app.Calls())
            names.push_back(call.what);
        return names;
    }

    qmtest::FakeApp m_app;
    WindowEngine m_engine;
    std::unique_ptr<QvGameWindowImpl> m_pwindow;
    QvGameStateImpl m_state{nullptr, &m_app, nullptr};
};

TEST_F(GameWindowTest, WindowFollowsTheConfigurationItIsCreatedWith)
{
    struct SCase
    {
        const char *pszName;
        bool fFullscreen;
        uint64_t modeFlags;
        uint32_t style;
        wnd::SRect rcClient; // on the desktop
    } const aCase[] = {
        {"windowed", false, kWindowModeShow, wnd::kWsOverlappedWindow, {100, 50, 100 + 1280, 50 + 720}},
        {"fullscreen",
         true,
         kWindowModeShow,
         wnd::kWsPopup | wnd::kWsClipChildren | wnd::kWsSysMenu,
         {0, 0, 1920, 1080}},
        {"tool",
         false,
         kWindowModeShow | kWindowModeTool,
         wnd::kWsPopup | wnd::kWsClipSiblings | wnd::kWsMaximizeBox,
         {0, 0, 1280, 720}},
    };
    for (const SCase &c : aCase) {
        m_app.config.Fullscreen = c.fFullscreen;
        const wnd::HWnd hwnd = Create(c.modeFlags).PWindowHandle();
        ASSERT_NE(hwnd, nullptr) << c.pszName;
        const uint32_t style = uint32_t(wnd::GetWindowLongPtr(hwnd, wnd::kGwlStyle));
        EXPECT_EQ(style & ~(wnd::kWsVisible | wnd::kWsMinimize | wnd::kWsMaximize), c.style) << c.pszName;
        wnd::SRect rc{};
        wnd::GetClientRect(hwnd, &rc);
        wnd::SPoint pt{0, 0};
        wnd::ClientToScreen(hwnd, &pt);
        EXPECT_EQ(pt.x, c.rcClient.left) << c.pszName;
        EXPECT_EQ(pt.y, c.rcClient.top) << c.pszName;
        EXPECT_EQ(rc.right, c.rcClient.right - c.rcClient.left) << c.pszName;
        EXPECT_EQ(rc.bottom, c.rcClient.bottom - c.rcClient.top) << c.pszName;
        EXPECT_TRUE(wnd::IsWindowVisible(hwnd)) << c.pszName;
        EXPECT_EQ(wnd::GetWindowText(hwnd), "Quillmarch v1.2.0003.0004") << c.pszName;
        wnd::DestroyWindow(hwnd);
    }
    // The class stays registered; a second registration is refused and logged.
    EXPECT_FALSE(wnd::RegisterClass({0, wnd::DefWindowProc, nullptr, kszWindowClass}));
    EXPECT_NE(
        LogText().find("[GameWindow] Failed to register window class. (error: \"Class already exists.\" "
                       "code: 0x00000582)"),
        std::string::npos);
}

TEST_F(GameWindowTest, ClassTakesItsIconsAndTheLayersTheirCursorsFromTheResourceLoader)
{
    IQvResourceLoader *ploader = GetResourceLoader();
    ASSERT_NE(ploader, nullptr);
    QvGameStateImpl state{ploader, &m_app, nullptr};
    QvGameStateLayer layer;
    QvGameStateLayer::Init(&layer, "Menu", 200);
    std::strcpy(layer.cursorName, "Native_Cursor");
    state.RegisterLayer(layer);
    m_pwindow = std::make_unique<QvGameWindowImpl>(ploader, &m_app, &state);
    m_pwindow->CreateGameWindow({nullptr, nullptr, kWindowModeShow});
    Pump();
    wnd::HWnd hwnd = m_pwindow->PWindowHandle();
    const struct
    {
        int32_t index, cxMetric, cyMetric;
    } acase[] = {{wnd::kGclpHIcon, wnd::kSmCxIcon, wnd::kSmCyIcon},
                 {wnd::kGclpHIconSm, wnd::kSmCxSmIcon, wnd::kSmCySmIcon}};
    for (const auto &c : acase) {
        auto *picon = reinterpret_cast<gdi::HImage>(wnd::GetClassLongPtr(hwnd, c.index));
        int32_t cx = 0, cy = 0;
        ASSERT_TRUE(gdi::GetImageSize(picon, &cx, &cy)) << c.index;
        EXPECT_EQ(cx, wnd::GetSystemMetrics(c.cxMetric));
        EXPECT_EQ(cy, wnd::GetSystemMetrics(c.cyMetric));
    }
    // "Native_Cursor" is the default and the class's cursor; a layer's loads when the set is final.
    ASSERT_NE(state.PCurrentCursor(), nullptr);
    EXPECT_EQ(wnd::GetClassLongPtr(hwnd, wnd::kGclpHCursor), reinterpret_cast<intptr_t>(state.PCurrentCursor()));
    EXPECT_EQ(state.PFindLayer("Menu")->cursor, nullptr);
    state.Finalize();
    EXPECT_NE(state.PFindLayer("Menu")->cursor, nullptr);
    wnd::DestroyWindow(hwnd);
    m_pwindow.reset();
    Pump();
}

TEST_F(GameWindowTest, SystemMenuGetsTheOptionsEntryAfterASeparator)
{
    const wnd::HMenu hmenu = wnd::GetSystemMenu(Create().PWindowHandle(), false);
    ASSERT_NE(hmenu, nullptr);
    const int32_t c = wnd::GetMenuItemCount(hmenu);
    wnd::SMenuItem separator, entry;
    ASSERT_TRUE(wnd::GetMenuItemByPosition(hmenu, uint32_t(c - 2), &separator));
    ASSERT_TRUE(wnd::GetMenuItemByPosition(hmenu, uint32_t(c - 1), &entry));
    EXPECT_TRUE(separator.fSeparator);
    EXPECT_EQ(entry.id, kSysCmdOptions);
    EXPECT_NE(entry.text.find("launcher_options"), std::string::npos); // no text provider here
}

// The message thread dispatches; the game thread drains once per frame. A drag's flood of moves
// and sizes keeps only the newest of each, in its place among the other messages.
TEST_F(GameWindowTest, MessagesFromTheMessageThreadArriveInOrderInUpdate)
{
    m_pwindow = std::make_unique<QvGameWindowImpl>(nullptr, &m_app, &m_state);
    QvEvent evStart(true);
    std::thread messageThread([&] {
        m_pwindow->CreateGameWindow({&evStart, nullptr, kWindowModeShow});
        evStart.Set();
        wnd::SMsg msg{};
        while (wnd::GetMessage(&msg) > 0)
            wnd::DispatchMessage(&msg);
    });
    ASSERT_TRUE(evStart.Wait(10000));
    const wnd::HWnd hwnd = m_pwindow->PWindowHandle();
    const uint32_t tid = wnd::GetWindowThreadId(hwnd);
    struct SStop
    {
        std::thread &thread;
        uint32_t tid;
        ~SStop()
        {
            wnd::PostThreadMessage(tid, wnd::kWmQuit, 0, 0);
            thread.join();
        }
    } stop{messageThread, tid};

    // Everything posted before the sentinel has been through the window procedure once the
    // engine has seen the sentinel.
    uintptr_t cSentinel = 0;
    auto flush = [&] {
        ASSERT_TRUE(wnd::PostMessage(hwnd, WindowEngine::kWmSentinel, ++cSentinel, 0));
        const auto tUntil = std::chrono::steady_clock::now() + kdtHangGuard;
        while (m_engine.sentinelSeen.load() != cSentinel && std::chrono::steady_clock::now() < tUntil)
            std::this_thread::yield();
        ASSERT_EQ(m_engine.sentinelSeen.load(), cSentinel);
    };
    flush();
    m_pwindow->Update(0.016f); // the activation of the first show
    m_app.ClearCalls();

    wnd::PostMessage(hwnd, wnd::kWmSize, wnd::kSizeRestored, intptr_t(MakeLong(800, 600)));
    for (int i = 0; i < 10; ++i)
        wnd::PostMessage(hwnd, wnd::kWmMove, 0, intptr_t(MakeLong(10 * i, 5 * i)));
    wnd::PostMessage(hwnd, wnd::kWmClose, 0, 0);
    wnd::PostMessage(hwnd, wnd::kWmSize, wnd::kSizeRestored, intptr_t(MakeLong(1024, 768)));
    wnd::PostMessage(hwnd, wnd::kWmSize, wnd::kSizeRestored, intptr_t(MakeLong(1600, 900)));
    wnd::PostMessage(hwnd, wnd::kWmSysKeyDown, wnd::kVkReturn, wnd::kKeyAltDown);
    flush();
    ASSERT_TRUE(m_pwindow->Update(0.016f));

    const std::vector<qmtest::FakeApp::SCall> calls = m_app.Calls();
    ASSERT_EQ(CallNames(), (std::vector<std::string>{"apply", "quit", "apply", "apply"}));
    EXPECT_EQ(calls[0].config.WindowWidth, 1280u); // a move outside a drag changes nothing
    EXPECT_EQ(calls[2].config.WindowWidth, 1600u); // only the newest size
    EXPECT_EQ(calls[2].config.WindowHeight, 900u);
    EXPECT_TRUE(calls[3].config.Fullscreen); // Alt+Enter toggles
}

TEST_F(GameWindowTest, CloseRestoresTheWindowAndAsksForQuitOnce)
{
    QvGameWindowImpl &window = Create();
    wnd::ShowWindow(window.PWindowHandle(), wnd::kSwShowMinNoActive);
    Pump();
    window.Update(0.016f);
    ASSERT_FALSE(window.FHasFocus());
    m_engine.focus.clear();
    Deliver(wnd::kWmClose, 0, 0);
    EXPECT_TRUE(window.Update(0.016f));
    EXPECT_EQ(m_engine.focus, std::vector<bool>{true}); // the display state comes back first
    EXPECT_FALSE(wnd::IsIconic(window.PWindowHandle()));
    EXPECT_EQ(CallNames(), std::vector<std::string>{"quit"});
    EXPECT_NE(LogText().find("[GameWindow] Window close requested"), std::string::npos);
    // The window stays until the engine quits; then Release ends the loop.
    EXPECT_TRUE(wnd::IsWindow(window.PWindowHandle()));
    window.Release();
    EXPECT_FALSE(window.Update(0.016f));
}

TEST_F(GameWindowTest, AltF4EndsInTheCloseRequestAndTheWindowStays)
{
    QvGameWindowImpl &window = Create();
    const wnd::HWnd hwnd = window.PWindowHandle();
    window.HandleMessage(hwnd, wnd::kWmSysKeyDown, wnd::kVkF4, wnd::kKeyAltDown);
    window.Update(0.016f);
    EXPECT_EQ(CallNames(), std::vector<std::string>{"quit"});
    EXPECT_TRUE(wnd::IsWindow(hwnd));
}

TEST_F(GameWindowTest, SystemCommandTogglesTopmostAndTheMenuFollows)
{
    QvGameWindowImpl &window = Create();
    const wnd::HWnd hwnd = window.PWindowHandle();
    for (bool fTopmost : {true, false}) {
        Deliver(wnd::kWmSysCommand, kSysCmdToggleTopmost, 0);
        EXPECT_EQ((wnd::GetWindowLongPtr(hwnd, wnd::kGwlExStyle) & wnd::kWsExTopmost) != 0, fTopmost);
    }
    // Such a command changes nothing on the game thread.
    window.Update(0.016f);
    EXPECT_TRUE(m_app.Calls().empty());
}

TEST_F(GameWindowTest, HeldAltEnterTogglesOncePerFrame)
{
    QvGameWindowImpl &window = Create();
    for (int frame = 0; frame < 2; ++frame) {
        for (int i = 0; i < 4; ++i) // key repeat
            Deliver(wnd::kWmSysKeyDown, wnd::kVkReturn, wnd::kKeyAltDown);
        window.Update(0.016f);
        EXPECT_EQ(m_app.Calls().size(), size_t(frame + 1));
    }
    EXPECT_TRUE(m_app.Calls()[0].config.Fullscreen);
}

TEST_F(GameWindowTest, MovesAndSizesUpdateTheWindowFieldsOfTheConfiguration)
{
    QvGameWindowImpl &window = Create();
    Deliver(wnd::kWmSize, wnd::kSizeRestored, intptr_t(MakeLong(900, 500)));
    Deliver(wnd::kWmSize, wnd::kSizeMaximized, 0); // minimising or restoring: zero size
    window.Update(0.016f);
    Deliver(wnd::kWmEnterSizeMove, 0, 0);
    window.Update(0.016f);
    Deliver(wnd::kWmSize, wnd::kSizeRestored, intptr_t(MakeLong(700, 400)));
    Deliver(wnd::kWmMove, 0, intptr_t(MakeLong(-20, 30)));
    window.Update(0.016f);
    const std::vector<qmtest::FakeApp::SCall> calls = m_app.Calls();
    ASSERT_EQ(calls.size(), 3u);
    // Only the newest size of the first frame: the zero one changes nothing but the flag.
    EXPECT_EQ(calls[0].config.WindowWidth, 1280u);
    EXPECT_TRUE(calls[0].config.WindowMaximized);
    // In a drag the user's size and the position on the work area change.
    EXPECT_EQ(calls[1].config.UserWindowWidth, 700u);
    EXPECT_EQ(calls[1].config.WindowWidth, 1280u);
    EXPECT_EQ(calls[2].config.WindowLeft, -20);
    EXPECT_EQ(calls[2].config.WindowTop, 30);
    EXPECT_EQ(calls[2].config.Monitor, 0u);

    m_app.ClearCalls();
    m_app.config.Fullscreen = true; // a fullscreen window's size is the mode's
    Deliver(wnd::kWmSize, wnd::kSizeRestored, intptr_t(MakeLong(640, 480)));
    window.Update(0.016f);
    EXPECT_TRUE(m_app.Calls().empty());
}

TEST_F(GameWindowTest, SizingKeepsTheSmallestClientAreaAndMovesOnlyTheDraggedEdge)
{
    QvGameWindowImpl &window = Create();
    wnd::SRect rcMin = {0, 0, kcxClientMin, kcyClientMin};
    wnd::AdjustWindowRect(&rcMin, wnd::kWsOverlappedWindow, false);
    const int32_t cxMin = rcMin.right - rcMin.left;
    const int32_t cyMin = rcMin.bottom - rcMin.top;
    struct SCase
    {
        uint32_t edge;
        wnd::SRect rcExpected;
    } const aCase[] = {
        {wnd::kWmszRight, {100, 110 - cyMin, 100 + cxMin, 110}},
        {wnd::kWmszBottomRight, {100, 100, 100 + cxMin, 100 + cyMin}},
        {wnd::kWmszLeft, {110 - cxMin, 110 - cyMin, 110, 110}},
        {wnd::kWmszTopLeft, {110 - cxMin, 110 - cyMin, 110, 110}},
        {wnd::kWmszTopRight, {100, 110 - cyMin, 100 + cxMin, 110}},
        {wnd::kWmszBottomLeft, {110 - cxMin, 100, 110, 100 + cyMin}},
    };
    for (const SCase &c : aCase) {
        wnd::SRect rc = {100, 100, 110, 110};
        EXPECT_EQ(window.HandleMessage(window.PWindowHandle(), wnd::kWmSizing, c.edge,
                                       reinterpret_cast<intptr_t>(&rc)),
                  1);
        EXPECT_EQ(rc.left, c.rcExpected.left) << c.edge;
        EXPECT_EQ(rc.top, c.rcExpected.top) << c.edge;
        EXPECT_EQ(rc.right, c.rcExpected.right) << c.edge;
        EXPECT_EQ(rc.bottom, c.rcExpected.bottom) << c.edge;
    }
    wnd::SRect rcLarge = {0, 0, 1000, 800};
    window.HandleMessage(window.PWindowHandle(), wnd::kWmSizing, wnd::kWmszRight,
                         reinterpret_cast<intptr_t>(&rcLarge));
    EXPECT_EQ(rcLarge.right, 1000);
}

TEST_F(GameWindowTest, LosingFocusLeavesExclusiveFullscreenAndRegainingBringsItBack)
{
    m_app.config.Fullscreen = m_app.config.ExclusiveFullscreen = true;
    QvGameWindowImpl &window = Create();
    window.Update(0.016f);
    ASSERT_TRUE(window.FHasFocus());
    m_app.ClearCalls();
    m_engine.focus.clear();

    Deliver(wnd::kWmActivate, wnd::kWaInactive, 0);
    window.Update(0.016f);
    ASSERT_EQ(CallNames(), std::vector<std::string>{"display"});
    EXPECT_FALSE(m_app.Calls()[0].config.ExclusiveFullscreen);

    m_app.config.ExclusiveFullscreen = false; // the change has been applied meanwhile
    m_app.ClearCalls();
    Deliver(wnd::kWmActivate, wnd::kWaActive, 0);
    window.Update(0.016f);
    ASSERT_EQ(CallNames(), std::vector<std::string>{"display"});
    EXPECT_TRUE(m_app.Calls()[0].config.ExclusiveFullscreen);
    EXPECT_EQ(m_engine.focus, (std::vector<bool>{false, true}));
}

TEST_F(GameWindowTest, StereoNotificationSwitchesToExclusiveStereo)
{
    QvGameWindowImpl &window = Create();
    Deliver(kWmStereoNotify, MakeLong(1, 32768), 0);
    window.Update(0.016f);
    ASSERT_EQ(m_app.Calls().size(), 1u);
    const SQvGraphicsConfig &c = m_app.Calls()[0].config;
    EXPECT_EQ(c.StereoMode, 2u);
    EXPECT_TRUE(c.Fullscreen && c.ExclusiveFullscreen);
    EXPECT_NEAR(c.StereoSeparation, 0.15f, 1e-4f);
    EXPECT_NE(LogText().find("NVIDIA Stereo message recieved: activated=1 separation=0.500008"),
              std::string::npos);
}

TEST_F(GameWindowTest, AppliedConfigurationLaysTheWindowOutAgainOnlyWhenItMatters)
{
    QvGameWindowImpl &window = Create();
    const wnd::HWnd hwnd = window.PWindowHandle();
    SQvGraphicsConfig o = m_app.config;
    SQvGraphicsConfig n = o;
    n.UserWindowWidth = 1024;
    EXPECT_TRUE(window.ApplyGraphicsConfigChange(o, n));
    wnd::SRect rc{};
    wnd::GetClientRect(hwnd, &rc);
    EXPECT_EQ(rc.right, 1024);

    // Exclusive fullscreen: the swap chain owns the display, the window stays.
    SQvGraphicsConfig exclusive = n;
    exclusive.Fullscreen = exclusive.ExclusiveFullscreen = true;
    EXPECT_TRUE(window.ApplyGraphicsConfigChange(n, exclusive));
    wnd::GetClientRect(hwnd, &rc);
    EXPECT_EQ(rc.right, 1024);

    // Leaving fullscreen invalidates the screen.
    Pump();
    SQvGraphicsConfig fullscreen = n;
    fullscreen.Fullscreen = true;
    window.ApplyGraphicsConfigChange(fullscreen, n);
    wnd::SMsg msg{};
    bool fInvalidated = false;
    while (wnd::PeekMessage(&msg, true))
        fInvalidated |= msg.message == kWmInvalidateAll;
    EXPECT_TRUE(fInvalidated);
}

// The headless user's close takes the window's own close path.
TEST_F(GameWindowTest, HeadlessUserClosesTheGameWindowOnSigintAndAfterTheFrameCount)
{
    QvGameWindowImpl &window = Create();
    std::raise(SIGINT);
    window.Update(0.016f); // the pumped frame posts the close
    Pump();
    window.Update(0.016f);
    EXPECT_EQ(CallNames(), std::vector<std::string>{"quit"});

    m_app.ClearCalls();
    setenv("QUILLMARCH_FRAMES", "3", 1);
    wnd::InstallHeadlessUser();
    unsetenv("QUILLMARCH_FRAMES");
    for (int frame = 1; frame <= 5; ++frame) {
        window.Update(0.016f);
        Pump();
        EXPECT_EQ(m_app.Calls().size(), frame < 4 ? 0u : 1u) << frame;
    }
    wnd::InstallHeadlessUser();
}

} // namespace
