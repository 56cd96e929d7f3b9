#include "extern/qvapp/Src/qvgamewindow.h"
#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "extern/qvapp/Src/qvlauncher.h"
#include "extern/qvapp/Src/qvresourceloader.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/standin/dialog/dialog.h"
#include "extern/standin/gdi/gdi.h"
#include "extern/standin/window/window.h"
#include "tests/extern/qvapp/appfixture.h"
#include "tests/extern/qvapp/capturelog.h"
#include "tests/extern/qvapp/fakepads.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

using namespace qv;
using wnd::SInputEvent;

constexpr int32_t kidBackground = 105;

// The program's side of the loader: only the launcher's picture.
class FakeResources final : public ResourceLoader::GameInterface
{
public:
    bool FFindResourceByName(const char *pszName, void **ppvModule, int32_t *pid) override
    {
        if (std::strcmp(pszName, "Launcher_Bitmap_Background") != 0)
            return false;
        *ppvModule = PProgramModule();
        *pid = kidBackground;
        return true;
    }
};

// Three buttons; Play continues, Quit quits, Options is only recorded.
class FakeGame final : public IQvLauncherGame
{
public:
    void SetLauncherTexts(IQvLauncher *plauncher) override
    {
        for (int32_t id = 0; id < cButton; ++id)
            plauncher->AddButton(id, kapwsz[id]);
    }
    void OnLauncherChoice(int32_t id, IQvLauncher *plauncher) override
    {
        choices.push_back(id);
        if (id == 0)
            plauncher->SetState(kLauncherStateContinue);
        else if (id == 2)
            plauncher->SetState(kLauncherStateQuit);
    }
    static constexpr const char16_t *kapwsz[] = {u"Play", u"Options", u"Quit"};
    int32_t cButton = 3;
    std::vector<int32_t> choices;
};

SInputEvent Key(uint32_t vk)
{
    return SInputEvent{SInputEvent::Key, vk, {}};
}
SInputEvent Call(std::function<void()> pfn)
{
    return SInputEvent{SInputEvent::Call, 0, std::move(pfn)};
}
SInputEvent Tick()
{
    return SInputEvent{SInputEvent::Tick, 0, {}};
}

class LauncherTest : public qmtest::AppTest
{
protected:
    LauncherTest()
    {
        wnd::ResetInput();
        dlg::Reset();
        // The launcher registers the game window's class; earlier game windows left it behind.
        wnd::UnregisterClass(kszWindowClass);
        gdi::RegisterResource(PProgramModule(), kidBackground, gdi::ResourceKind::Bitmap, 640, 480);
        CreateServices();
        GetResourceLoader()->SetGameInterface(&m_resources);
        GetLauncher()->SetGameInterface(&m_game);
    }
    ~LauncherTest() override
    {
        wnd::ResetInput();
        dlg::Reset();
        gdi::SetScreenDpiForTest(96, 96);
    }

    int32_t Run(const std::vector<SInputEvent> &input)
    {
        wnd::ScriptInput(input);
        return GetLauncher()->RunLauncher(&m_config, &m_fEnabled);
    }

    FakeResources m_resources;
    FakeGame m_game;
    SQvGraphicsConfig m_config;
    uint8_t m_fEnabled = 1;
};

TEST_F(LauncherTest, HeadlessUserPlaysTheFirstButton)
{
    EXPECT_EQ(Run({}), kLauncherStateContinue);
    EXPECT_EQ(m_game.choices, std::vector<int32_t>{0});
    EXPECT_EQ(GetLauncher()->PWindowHandle(), nullptr);
    EXPECT_EQ(m_fEnabled, 1);
}

TEST_F(LauncherTest, KeysWalkTheListAndTheCheckBox)
{
    // Up from item 0 selects the check box, Enter flips it, Down wraps to item 0.
    EXPECT_EQ(Run({Key(wnd::kVkUp), Key(wnd::kVkReturn), Key(wnd::kVkDown), Key(wnd::kVkDown),
                   Key(wnd::kVkDown), Key(wnd::kVkReturn)}),
              kLauncherStateQuit);
    EXPECT_EQ(m_game.choices, std::vector<int32_t>{2});
    EXPECT_EQ(m_fEnabled, 0);
}

TEST_F(LauncherTest, EscapeAndCloseQuitLikeTheQuitButton)
{
    EXPECT_EQ(Run({Key(wnd::kVkEscape)}), kLauncherStateQuit);
    EXPECT_EQ(Run({Call([] { wnd::PostMessage(GetLauncher()->PWindowHandle(), wnd::kWmClose, 0, 0); })}),
              kLauncherStateQuit);
    EXPECT_TRUE(m_game.choices.empty());
}

TEST_F(LauncherTest, EmptyListKeepsTheCheckBoxSelected)
{
    m_game.cButton = 0;
    EXPECT_EQ(Run({Key(wnd::kVkTab), Key(wnd::kVkReturn), Key(wnd::kVkRight), Key(wnd::kVkReturn),
                   Key(wnd::kVkReturn), Key(wnd::kVkEscape)}),
              kLauncherStateQuit);
    EXPECT_EQ(m_fEnabled, 0); // flipped three times
}

TEST_F(LauncherTest, MouseActivatesTheItemUnderTheCursor)
{
    // The list is anchored 32 pixels above the bottom: three 16-pixel rows 3 pixels apart start
    // at y 394, so Options spans 413 to 429 from x 32.
    auto click = [](int32_t x, int32_t y) {
        return Call([x, y] {
            wnd::PostMessage(GetLauncher()->PWindowHandle(), wnd::kWmLButtonUp, 0,
                             intptr_t(x) | (intptr_t(y) << 16));
        });
    };
    EXPECT_EQ(Run({click(10, 420), click(40, 420), Key(wnd::kVkEscape)}), kLauncherStateQuit);
    EXPECT_EQ(m_game.choices, std::vector<int32_t>{1});
}

TEST_F(LauncherTest, PadNavigatesOnlyWhileTheLauncherIsInFront)
{
    qmtest::FakeXInput pads;
    pads.Set(0, xinput::SGamepad{}); // plugged in, nothing pressed
    auto press = [&](uint16_t button) {
        return Call([&pads, button] { pads.Set(0, xinput::SGamepad{button, 0, 0, 0, 0, 0, 0}); });
    };
    auto release = [&] { return Call([&pads] { pads.Set(0, xinput::SGamepad{}); }); };
    wnd::SWnd *pother = nullptr;
    EXPECT_EQ(Run({
                  Tick(),
                  press(0x0002),
                  Tick(),
                  release(),
                  Tick(), // pad down: Options
                  Call([&] {
                      // Another window in front: the pad must not reach it or us.
                      wnd::RegisterClass(wnd::SWndClass{0, &wnd::DefWindowProc, nullptr, "Other"});
                      pother = wnd::CreateWindowEx(0, "Other", "", 0, 0, 0, 10, 10, nullptr);
                      wnd::SetForegroundWindow(pother);
                  }),
                  press(0x0002),
                  Tick(),
                  release(),
                  Tick(),
                  Call([&] { wnd::SetForegroundWindow(GetLauncher()->PWindowHandle()); }),
                  press(0x1000),
                  Tick(),
                  release(),
                  Tick(), // pad A: activate
                  Key(wnd::kVkEscape),
              }),
              kLauncherStateQuit);
    EXPECT_EQ(m_game.choices, std::vector<int32_t>{1});
    wnd::DestroyWindow(pother);
    wnd::UnregisterClass("Other");
}

TEST_F(LauncherTest, HighDpiStretchesTheBackground)
{
    gdi::SetScreenDpiForTest(144, 144);
    gdi::ResetBlits();
    EXPECT_EQ(Run({}), kLauncherStateContinue);
    const std::vector<gdi::SBlit> blits = gdi::Blits();
    ASSERT_FALSE(blits.empty());
    EXPECT_TRUE(blits.front().fStretched);
    EXPECT_EQ(blits.front().stretchMode, gdi::kHalftone);
    EXPECT_EQ(blits.front().cx, 960);
    gdi::SetScreenDpiForTest(96, 96);
    gdi::ResetBlits();
    EXPECT_EQ(Run({}), kLauncherStateContinue);
    EXPECT_FALSE(gdi::Blits().front().fStretched);
}

TEST_F(LauncherTest, MissingPiecesEndTheRunAtOnce)
{
    qmtest::CaptureLog log;
    void *pvLogOld = SwapServiceForTest(kSlotLog, &log);
    GetResourceLoader()->SetGameInterface(nullptr);
    EXPECT_EQ(Run({}), kLauncherStateQuit);
    GetLauncher()->SetGameInterface(nullptr);
    EXPECT_EQ(Run({}), kLauncherStateRunning);
    SwapServiceForTest(kSlotLog, pvLogOld);
    EXPECT_EQ(
        log.lines,
        (std::vector<std::string>{
            "ResourceLoader|Failed to resolve resource \"Launcher_Bitmap_Background\".",
            "Launcher|Could not load background image, ensure file is A0R8G8B8 without color space info.",
            "Launcher|Missing game interface for launcher.",
        }));
    EXPECT_TRUE(m_game.choices.empty());
    EXPECT_EQ(GetLauncher()->PWindowHandle(), nullptr);
}

} // namespace
