#include "ne/input/menuopener.h"
#include "ne/reflect/classfactory.h"
#include "ne/script/splicelist.h"
#include "ne/ui/openmenus.h"
#include "ne/ui/ui.h"
#include "ne/ui/uikinds.h"
#include "ne/ui/uimenustate.h"
#include "ne/world/gamemode.h"
#include "ne/world/worldmgr.h"
#include "tests/ne/input/joypadfixture.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

constexpr uint16_t kXButtonStart = 0x0010; // platform 404, "Options"
constexpr uint32_t kLockNoPause = 0x02;
constexpr uint32_t kLockSimplePauseMenu = 0x80;

// A menu screen that lists itself while open, as the game's menus do.
class CTestMenu final : public CUi
{
public:
    QM_CLASS_IDENTITY(kcidMenu)
    void OnOpen() override { AddOpenMenu(this); }
    void OnClose() override { RemoveOpenMenu(this); }
};

// The pad of the controller tests, the menu opener's controller objects for its user, and the
// in-game UI with a pause menu and a co-op options menu.
class MenuOpenerTest : public qmtest::JoyPadTest
{
protected:
    MenuOpenerTest()
    {
        CreateMenuOpenerJoys(&g_menuopener);
        g_uimenustate = SUiMenuState{};
        g_uimenustate.fInGame = true;
        SetUiOfKind(GUIK_PauseMenu, &m_menuPause);
        SetUiOfKind(GUIK_SagewindOptionsMenu, &m_menuCoopOptions);
    }
    ~MenuOpenerTest() override
    {
        m_menuPause.Close();
        m_menuCoopOptions.Close();
        SetUiOfKind(GUIK_PauseMenu, nullptr);
        SetUiOfKind(GUIK_SagewindOptionsMenu, nullptr);
        ReleaseMenuOpenerJoys(&g_menuopener);
        g_uimenustate = SUiMenuState{};
        g_gamemodeCurrent = 0;
    }

    // A frame of the poll with Options in the given state, then the menu opener.
    void Frame(bool fOptions)
    {
        Step(fOptions ? kXButtonStart : 0);
        UpdateMenuOpener(&g_menuopener);
    }
    void PressOptions()
    {
        Frame(true);
        Frame(false);
    }

    CTestMenu m_menuPause;
    CTestMenu m_menuCoopOptions;
};

TEST_F(MenuOpenerTest, OptionsOpensThePauseMenuAndASecondPressClosesIt)
{
    PressOptions();
    EXPECT_TRUE(m_menuPause.m_fActive);
    EXPECT_EQ(COpenMenus(), 1);
    PressOptions();
    EXPECT_FALSE(m_menuPause.m_fActive);
    EXPECT_EQ(COpenMenus(), 0);
}

TEST_F(MenuOpenerTest, OptionsOpensNothingWhileTheGuardRefuses)
{
    CTestMenu menuCoop;
    const struct
    {
        const char *pszName;
        std::function<void()> pfnSet;
        std::function<void()> pfnClear;
    } kaCase[] = {
        {"a cinematic holds NoPause", [] { g_worldmgr.PushLockBit(kLockNoPause); },
         [] { g_worldmgr.PopLockBit(kLockNoPause); }},
        {"the co-op menu is up",
         [&] {
             SetUiOfKind(GUIK_SagewindMenu, &menuCoop);
             menuCoop.m_fActive = 1;
         },
         [&] { SetUiOfKind(GUIK_SagewindMenu, nullptr); }},
        {"a screen waits to open", [] { g_uimenustate.cPending = 1; }, [] { g_uimenustate.cPending = 0; }},
        {"a mission failure waits", [] { g_uimenustate.fMissionFailPending = true; },
         [] { g_uimenustate.fMissionFailPending = false; }},
    };
    for (const auto &c : kaCase) {
        c.pfnSet();
        PressOptions();
        EXPECT_FALSE(m_menuPause.m_fActive) << c.pszName;
        c.pfnClear();
    }
    // Nothing else held it back.
    PressOptions();
    EXPECT_TRUE(m_menuPause.m_fActive);
}

TEST_F(MenuOpenerTest, TheGuardChoosesTheMenuByModeAndUiState)
{
    CTestMenu menuCoop;
    SetUiOfKind(GUIK_SagewindMenu, &menuCoop);
    menuCoop.m_fActive = 1;
    const int32_t aguikCoop[] = {GUIK_SagewindMenu};
    // Only an allowed co-op menu lets an options menu open.
    EXPECT_EQ(StartOptionsMenu(&g_menuopener, true, nullptr, 0), -1);
    EXPECT_EQ(StartOptionsMenu(&g_menuopener, true, aguikCoop, 1), GUIK_PauseMenu);
    g_gamemodeCurrent = kGamemodeSagewind;
    EXPECT_EQ(StartOptionsMenu(&g_menuopener, true, aguikCoop, 1), GUIK_SagewindOptionsMenu);
    // With screens open (or "SimplePauseMenu" held) the co-op mode opens nothing, the game the pause menu.
    g_uimenustate.cOpen = 1;
    EXPECT_EQ(StartOptionsMenu(&g_menuopener, true, aguikCoop, 1), -1);
    g_gamemodeCurrent = 0;
    EXPECT_EQ(StartOptionsMenu(&g_menuopener, true, aguikCoop, 1), GUIK_PauseMenu);
    g_uimenustate.cOpen = 0;
    g_worldmgr.PushLockBit(kLockSimplePauseMenu);
    g_gamemodeCurrent = kGamemodeSagewind;
    EXPECT_EQ(StartOptionsMenu(&g_menuopener, true, aguikCoop, 1), -1);
    g_worldmgr.PopLockBit(kLockSimplePauseMenu);
    SetUiOfKind(GUIK_SagewindMenu, nullptr);

    // Outside the in-game UI only the simple pause menu, and only with its permission and a screen open.
    g_uimenustate.fInGame = false;
    g_uimenustate.fSimplePauseAllowed = true;
    g_uimenustate.cOpen = 1;
    EXPECT_EQ(StartOptionsMenu(&g_menuopener, true, nullptr, 0), -1); // co-op mode
    g_gamemodeCurrent = 0;
    EXPECT_EQ(StartOptionsMenu(&g_menuopener, true, nullptr, 0), GUIK_SimplePauseMenu);
    g_uimenustate.cOpen = 0;
    EXPECT_EQ(StartOptionsMenu(&g_menuopener, true, nullptr, 0), -1);
}

TEST_F(MenuOpenerTest, AnOptionsPageThatIsNoMenuDoesNotOpen)
{
    CUi uiPlain; // a screen, but not a menu
    SetUiOfKind(GUIK_PauseMenu, &uiPlain);
    EXPECT_FALSE(OpenOptionsMenu(&g_menuopener, false));
    EXPECT_FALSE(uiPlain.m_fActive);
    SetUiOfKind(GUIK_PauseMenu, nullptr);
    EXPECT_FALSE(OpenOptionsMenu(&g_menuopener, false));
}

TEST_F(MenuOpenerTest, APendingOpenRequestOpensOnceNothingIsActive)
{
    g_menuopener.fOpenRequestPending = 1;
    g_worldmgr.PushLockBit(kLockNoPause);
    Frame(false);
    EXPECT_EQ(g_menuopener.fOpenRequestPending, 1); // kept while nothing may open
    g_worldmgr.PopLockBit(kLockNoPause);
    Frame(false);
    EXPECT_EQ(g_menuopener.fOpenRequestPending, 0);
    EXPECT_TRUE(m_menuPause.m_fActive);
}

TEST_F(MenuOpenerTest, LocalUserListHoldsTheLocalUsers)
{
    CSpliceList *plist = LocalUserList();
    ASSERT_TRUE(plist);
    plist->Retain();
    ASSERT_EQ(plist->count, 1);
    EXPECT_EQ(plist->kind, kVarkInt);
    EXPECT_EQ(*static_cast<const int32_t *>(plist->PvAt(0)), qmtest::kUserId);
    plist->Release();
}

} // namespace
