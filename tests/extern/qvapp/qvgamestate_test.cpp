#include "extern/qvapp/Src/qvgamestate.h"
#include "extern/qvapp/Src/qvgamewindow.h"
#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "ne/boot/enginemain.h"
#include "tests/extern/qvapp/appfixture.h"
#include "tests/extern/qvapp/fakeapp.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace qv;

// A game window that only counts the refreshes asked of it.
class CountingWindow final : public IQvGameWindow
{
public:
    wnd::SWnd *PWindowHandle() override { return nullptr; }
    wnd::SWnd *PParentWindow() override { return nullptr; }
    bool FIsReleased() override { return false; }
    void Release() override {}
    void ParseCommandLine(const char *) override {}
    void LoadSystemMenuText() override {}
    void CreateGameWindow(const SQvGameWindowStart &) override {}
    void OnMessageLoopEnded() override {}
    bool Update(float) override { return true; }
    bool FHasPendingWork() override { return false; }
    void SetWindowMode(uint64_t) override {}
    bool ApplyGraphicsConfigChange(const SQvGraphicsConfig &, const SQvGraphicsConfig &) override
    {
        return true;
    }
    void UpdateState(const SQvGraphicsConfig &, bool) override {}
    bool FHasFocus() override { return true; }
    bool FIsVisible() override { return true; }
    void SetTitle(const char16_t *) override {}
    void InvalidateRects() override {}
    void PostStateRefresh() override { ++cRefresh; }
    int MonitorIndex() override { return 0; }

    int cRefresh = 0;
};

constexpr float kAspect16x9 = 1.7777778f;

class GameStateTest : public qmtest::AppTest
{
protected:
    GameStateTest() : m_state(nullptr, &m_app, &m_window)
    {
        RegisterGameStateLayers(&m_state);
        m_state.RegisterBuiltinLayers();
        m_state.Finalize();
        m_window.cRefresh = 0;
    }

    qmtest::FakeApp m_app;
    CountingWindow m_window;
    QvGameStateImpl m_state;
};

TEST_F(GameStateTest, HighestActiveLayerWithAnOpinionDecides)
{
    m_app.config.Fullscreen = false; // no exclusive fullscreen: clipping comes from the layers
    struct SCase
    {
        std::vector<const char *> active;
        bool fShown;
        bool fClipped;
        int32_t aspectMode;
        float aspect;
        const char *pszActionSet;
    } const aCase[] = {
        {{}, true, false, kAspectNoOpinion, 0.0f, ""},
        {{"Base"}, false, true, kAspectFree, 0.0f, "Set_InGame"},
        {{"Base", "Menu"}, false, true, kAspectFree, 0.0f, "Set_Menus"},
        {{"Base", "MenuCursor"}, true, false, kAspectFree, 0.0f, "Set_Menus"},
        {{"Base", "Letterbox"}, false, true, kAspectForced, kAspect16x9, "Set_InGame"},
        {{"Base", "Letterbox", "DisplayGraphics"}, false, true, kAspectFree, 0.0f, "Set_InGame"},
        {{"Base", "MenuCursor", "Debug"}, false, false, kAspectFree, 0.0f, "Set_Menus"},
        {{"Base", "MenuCursor", "CapturingInput"}, false, true, kAspectFree, 0.0f, "Set_Menus"},
        {{"Base", "Debug", "Native"}, true, false, kAspectFree, 0.0f, "Set_InGame"},
        {{"GamepadActive", "SteamGamepadCursorActive"}, true, false, kAspectNoOpinion, 0.0f, ""},
        {{"GamepadActive"}, false, false, kAspectNoOpinion, 0.0f, ""},
    };
    for (const SCase &c : aCase) {
        std::string name;
        for (const char *psz : c.active) {
            m_state.PushLayer(psz);
            name += std::string(psz) + " ";
        }
        m_state.Update(0.0f);
        m_state.ApplyCursorState(nullptr, true);
        EXPECT_EQ(m_state.FCursorShown(), c.fShown) << name;
        EXPECT_EQ(m_state.FCursorClipped(), c.fClipped) << name;
        EXPECT_EQ(m_state.FrameState().aspectMode, c.aspectMode) << name;
        EXPECT_EQ(m_state.FrameState().aspect, c.aspect) << name;
        EXPECT_EQ(m_state.FrameState().actionSet, c.pszActionSet) << name;
        for (const char *psz : c.active)
            m_state.PopLayer(psz);
    }
}

TEST_F(GameStateTest, ClippingNeedsFocusAndExclusiveFullscreenClipsWithoutAnOpinion)
{
    m_app.config.Fullscreen = m_app.config.ExclusiveFullscreen = true;
    m_state.ApplyCursorState(nullptr, true);
    EXPECT_TRUE(m_state.FCursorClipped());
    m_state.PushLayer("Native"); // says "not clipped", which exclusive fullscreen overrides
    m_state.ApplyCursorState(nullptr, true);
    EXPECT_TRUE(m_state.FCursorClipped());
    m_state.ApplyCursorState(nullptr, false);
    EXPECT_FALSE(m_state.FCursorClipped());
}

TEST_F(GameStateTest, NestingCountsAndRefreshesOnlyOnActivityChanges)
{
    m_state.PushLayer("Menu");
    m_state.PushLayer("Menu");
    EXPECT_EQ(m_window.cRefresh, 1);
    m_state.PopLayer("Menu", true);
    EXPECT_TRUE(m_state.FIsLayerActive("Menu"));
    EXPECT_EQ(m_window.cRefresh, 1);
    m_state.PopLayer("Menu");
    EXPECT_FALSE(m_state.FIsLayerActive("Menu"));
    EXPECT_EQ(m_window.cRefresh, 2);
    m_state.PopLayer("Menu"); // already at its floor
    EXPECT_EQ(m_state.PFindLayer("Menu")->count, 0);
    EXPECT_EQ(m_window.cRefresh, 2);

    m_state.PushLayer("Base");
    m_state.PushLayer("Base"); // its limit is one
    EXPECT_EQ(m_state.PFindLayer("Base")->count, 1);
    EXPECT_EQ(m_window.cRefresh, 3);
    EXPECT_EQ(m_state.PFindLayer("base"), nullptr); // names compare exactly
}

TEST_F(GameStateTest, FinalizeSortsByPriorityOnce)
{
    // Registered last with the lowest priority: it decides only if nothing sorts the layers.
    QvGameStateLayer late;
    QvGameStateLayer::Init(&late, "Late", -5);
    late.cursorMode = kCursorHidden;
    m_state.RegisterLayer(late);
    m_state.Finalize(); // already ready: the late layer keeps its place at the end
    EXPECT_EQ(m_window.cRefresh, 0);
    EXPECT_TRUE(m_state.FIsReady());

    QvGameStateImpl fresh(nullptr, &m_app, &m_window);
    fresh.RegisterBuiltinLayers();
    fresh.RegisterLayer(late);
    EXPECT_FALSE(fresh.FIsReady());
    fresh.Finalize();
    EXPECT_EQ(m_window.cRefresh, 1);
    fresh.PushLayer("Late");
    fresh.PushLayer("Native");
    fresh.ApplyCursorState(nullptr, true);
    EXPECT_TRUE(fresh.FCursorShown());
}

TEST_F(GameStateTest, MaxCountClampsTheCurrentCount)
{
    QvGameStateLayer layer;
    QvGameStateLayer::Init(&layer, std::string(200, 'x').c_str(), 3);
    EXPECT_EQ(std::string(layer.name).size(), 127u);
    EXPECT_EQ(layer.maxCount, kcLayerCountMaxDefault);
    layer.count = 9;
    QvGameStateLayer::SetMaxCount(&layer, 4);
    EXPECT_EQ(layer.count, 4);
    layer.minCount = 2;
    layer.count = 0;
    QvGameStateLayer::SetMaxCount(&layer, 4);
    EXPECT_EQ(layer.count, 2);
}

TEST_F(GameStateTest, FadeFollowsTheLayersAndScalesTheFieldOfView)
{
    QvGameStateLayer fade;
    QvGameStateLayer::Init(&fade, "FadeDown", 10);
    fade.fadeMode = kFadeDown;
    QvGameStateImpl state(nullptr, &m_app, &m_window);
    state.RegisterLayer(fade);
    state.Finalize();
    m_app.config.FOVCorrection = 1.2f;
    EXPECT_FLOAT_EQ(state.FovFactor(), 1.2f);
    state.PushLayer("FadeDown");
    state.Update(0.125f);
    EXPECT_FLOAT_EQ(state.Fade(), 0.5f);
    EXPECT_FLOAT_EQ(state.FovFactor(), 0.5f * 1.2f + 0.5f);
    state.Update(1.0f);
    EXPECT_FLOAT_EQ(state.Fade(), 0.0f);
    state.PopLayer("FadeDown");
    state.Update(10.0f);
    EXPECT_FLOAT_EQ(state.Fade(), 1.0f);
}

TEST_F(GameStateTest, UnknownLayerNamesAreLoggedAndChangeNothing)
{
    ASSERT_TRUE(CreateServices());
    ASSERT_TRUE(GetLog()->Start());
    m_state.PushLayer("Nope");
    m_state.PopLayer("Gone");
    EXPECT_EQ(m_window.cRefresh, 0);
    const std::string text = LogText();
    EXPECT_NE(text.find("[GameState] Failed to push state named \"Nope\"."), std::string::npos) << text;
    EXPECT_NE(text.find("[GameState] Failed to pop state named \"Gone\"."), std::string::npos) << text;
}

} // namespace
