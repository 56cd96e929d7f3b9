#include "extern/qvapp/Src/qvappimpl.h"
#include "extern/qvapp/Src/qvd3d.h"
#include "extern/qvapp/Src/qvgamestate.h"
#include "extern/qvapp/Src/qvgamewindow.h"
#include "extern/qvapp/Src/qvrenderthread.h"
#include "extern/qvapp/Src/qvsettings.h"
#include "extern/standin/window/window.h"
#include "tests/extern/qvapp/appfixture.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace qv;

constexpr auto kdtHangGuard = std::chrono::seconds(10);

// The application object through its start-up phases, as the engine's first phase runs them.
class AppWindowTest : public qmtest::AppTest
{
protected:
    QvAppImpl &Started()
    {
        EXPECT_TRUE(CreateServices());
        IQvApp *papp = GetApp();
        papp->SetStartupConfig(StartupConfig());
        papp->ReadVersionInfo(nullptr);
        const SQvStartupConfig config = StartupConfig("-nolauncher");
        EXPECT_TRUE(PreInitApp(&config, &m_engine));
        EXPECT_TRUE(papp->Init());
        return *static_cast<QvAppImpl *>(papp);
    }

    // Frames until the predicate holds (or the hang guard ends the wait).
    template <class F> static bool FRunFramesUntil(IQvApp &app, F f)
    {
        const auto tUntil = std::chrono::steady_clock::now() + kdtHangGuard;
        while (!f() && std::chrono::steady_clock::now() < tUntil) {
            app.Update(0.016f);
            std::this_thread::yield();
        }
        return f();
    }
};

TEST_F(AppWindowTest, GameWindowComesUpOnItsThreadAndItsCloseLeadsToTheQuitConfirmation)
{
    QvAppImpl &app = Started();
    EXPECT_TRUE(app.Update(0.016f)); // not ready for frames yet
    ASSERT_TRUE(app.CreateGameWindow(nullptr, kWindowModeShow));
    EXPECT_TRUE(app.FIsReadyForFrames());
    EXPECT_TRUE(app.m_fSwapChainReady);
    const wnd::HWnd hwnd = GetGameWindow()->PWindowHandle();
    ASSERT_NE(hwnd, nullptr);
    EXPECT_NE(wnd::GetWindowThreadId(hwnd), ksd::Platform::CurrentThreadId());
    EXPECT_TRUE(GetGameState()->FIsReady());
    bool fFirstRun = true;
    EXPECT_TRUE(GetSettings()->GetBool("FirstRun", kSectionRoot, &fFirstRun));
    EXPECT_FALSE(fFirstRun);
    const std::string log = LogText();
    for (const char *psz : {"[QvApp] Creating window...", "[QvApp] Window created.",
                            "[QvApp] Swapchain initialized", "[QvApp] Renderer initialized"})
        EXPECT_NE(log.find(psz), std::string::npos) << psz;

    // The user closes the window: the engine is asked to confirm, and once it has, the run ends.
    m_engine.quitResult = kQuitDialogOpen;
    ASSERT_TRUE(wnd::PostMessage(hwnd, wnd::kWmClose, 0, 0));
    ASSERT_TRUE(FRunFramesUntil(app, [&] { return m_engine.cQuitDialogShown > 0; }));
    EXPECT_TRUE(app.Update(0.016f));
    m_engine.quitResult = kQuitDialogConfirmed;
    EXPECT_TRUE(FRunFramesUntil(app, [&] { return !app.Update(0.016f); }));
    EXPECT_EQ(m_engine.cQuitDialogShown, 1);

    app.StopWindowThread();
    EXPECT_FALSE(wnd::IsWindow(hwnd));
}

TEST_F(AppWindowTest, SwapChainThatCannotBeMadeStopsTheMessageThreadAndFails)
{
    QvAppImpl &app = Started();
    // The flip-model creation, its fall-back and the retry with the old settings all fail.
    d3d12::FailNextCall("CreateSwapChain", d3d12::kErrInvalidArg, 4);
    EXPECT_FALSE(app.CreateGameWindow(nullptr, kWindowModeShow));
    EXPECT_FALSE(app.FIsReadyForFrames());
    EXPECT_EQ(app.m_threadWindow.hThread, 0u);
    EXPECT_FALSE(wnd::IsWindow(GetGameWindow()->PWindowHandle()));
    EXPECT_NE(LogText().find("[QvApp] Swapchain creation through thread command failed"), std::string::npos);
}

TEST_F(AppWindowTest, RenderCommandsFailAtOnceBeforeInitAndAfterShutdown)
{
    ASSERT_TRUE(CreateServices());
    QvAppImpl &app = *static_cast<QvAppImpl *>(GetApp());
    EXPECT_FALSE(app.SendRenderCommand(kRenderCmdRefreshAdapter));
    const uint8_t abRecord[80] = {};
    EXPECT_FALSE(app.PresentFrame(abRecord));
    DestroyServices();

    QvAppImpl &started = Started();
    EXPECT_FALSE(started.SendRenderCommand(77)); // answered: unknown
    started.Shutdown();
    EXPECT_FALSE(started.SendRenderCommand(kRenderCmdRefreshAdapter));
}

TEST_F(AppWindowTest, PresentRunsOnTheRenderThreadWithTheGivenRecord)
{
    QvAppImpl &app = Started();
    ASSERT_TRUE(app.CreateGameWindow(nullptr, kWindowModeShow));
    uint8_t abRecord[80] = {};
    abRecord[0] = 0x5a;
    const uint64_t cBefore = GetD3D()->PD3D12Device()->PresentCount();
    EXPECT_TRUE(app.PresentFrame(abRecord));
    EXPECT_EQ(GetD3D()->PD3D12Device()->PresentCount(), cBefore + 1);
    EXPECT_EQ(app.m_requestedConfig.presentRecord[0], 0x5a);
}

} // namespace
