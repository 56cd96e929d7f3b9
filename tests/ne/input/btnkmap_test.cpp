#include "ne/input/actiontables.h"
#include "ne/input/btnkmap.h"
#include "ne/input/stick.h"
#include "ne/input/usermgr.h"
#include "ne/profile/playerprofile.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

constexpr int32_t kBtnkRun = 3;
constexpr int32_t kBtnkJump = 4;
constexpr int32_t kBtnkAttack1 = 16;
constexpr int32_t kBtnkFocus = 21;
constexpr int32_t kBtnkMenuUp = 62;
constexpr int32_t kBtnkNo = 51;

// The mapping reads the profile's options and the input mode flags; each test starts from the
// defaults and puts them back.
class BtnkMapTest : public testing::Test
{
protected:
    BtnkMapTest() { Restore(); }
    ~BtnkMapTest() override { Restore(); }

    static void Restore()
    {
        g_gamestate.m_dataLive.m_btnmapk = BTNMAPK_Default;
        g_gamestate.m_dataLive.m_contork = CONTORK_Default;
        g_gamestate.m_dataLive.m_stusk = STUSK_Default;
        g_fKeyboardActive = false;
        g_inputmode.fSteamInputActive = false;
        g_inputmode.fMainPadHasTouchPad = true;
        g_inputmode.ipdkLastController = IPDK_XboxOne;
        g_pfnFHeroAiming = nullptr;
    }
};

struct SMapCase
{
    int32_t btnk;
    int32_t btnmapk;
    int32_t contork;
    int32_t fbtn;
};

TEST_F(BtnkMapTest, KindsMapThroughLayoutAndOrientation)
{
    const SMapCase acase[] = {
        {-1, BTNMAPK_Default, CONTORK_Default, 0},
        {kcBtnk, BTNMAPK_Default, CONTORK_Default, 0},
        {kBtnkAttack1, BTNMAPK_Default, CONTORK_Default, 7},
        {kBtnkAttack1, BTNMAPK_Default, CONTORK_Left, 5},
        {kBtnkAttack1, BTNMAPK_Default, CONTORK_Right, 6},
        {kBtnkAttack1, BTNMAPK_Default, CONTORK_UpsideDown, 8},
        {kBtnkAttack1, BTNMAPK_AttacksOnTriggers, CONTORK_Left, 11}, // shoulders never turn
        {kBtnkMenuUp, BTNMAPK_Default, CONTORK_Left, 4},
        {kBtnkFocus, BTNMAPK_Default, CONTORK_Right, 18}, // rotates, but only 1..8 turn
        {kBtnkRun, BTNMAPK_SwappedLeftRight, CONTORK_UpsideDown, 15},
        {kBtnkJump, BTNMAPK_MouseAndKeyboard, CONTORK_Default, 28},
        {kBtnkNo, BTNMAPK_MouseAndKeyboard, CONTORK_Default, 85},
        {kBtnkNo, BTNMAPK_SouthpawAttacksOnTriggers, CONTORK_Left, 8}, // not a rotating row
        {11, BTNMAPK_MouseAndKeyboard, CONTORK_Default, 0},            // "TargetLock" has no key
        {142, BTNMAPK_SteamInput, CONTORK_Default, 1},                 // "ProtoPadUp"
        {162, BTNMAPK_Default, CONTORK_Default, 23},                   // "ProtoSnapDown"
        {183, BTNMAPK_Default, CONTORK_Default, 23},                   // "SnapDown"
        {183, BTNMAPK_MouseAndKeyboard, CONTORK_Default, 64},
        {107, BTNMAPK_Default, CONTORK_Default, 118}, // "TbOverlayF1"
    };
    for (const SMapCase &c : acase)
        EXPECT_EQ(MapBtnkToBitFor(c.btnk, c.btnmapk, c.contork), c.fbtn)
            << "btnk " << c.btnk << " layout " << c.btnmapk << " orientation " << c.contork;
}

TEST_F(BtnkMapTest, DisplayedButtonTurnsTheDpadBack)
{
    EXPECT_EQ(MapBtnkToButton(kBtnkMenuUp, BTNMAPK_Default, CONTORK_Left), 1);
    for (int32_t contork = 0; contork < 4; ++contork)
        for (int32_t btnk = 62; btnk <= 65; ++btnk) // MenuUp..MenuRight
            EXPECT_EQ(MapBtnkToButton(btnk, BTNMAPK_Default, contork), btnk - 61) << contork;
    EXPECT_EQ(MapBtnkToButton(kBtnkAttack1, BTNMAPK_Default, CONTORK_Left), 5);
    // The current values stand in for -1.
    g_gamestate.m_dataLive.m_contork = CONTORK_Right;
    EXPECT_EQ(MapBtnkToButton(kBtnkAttack1, -1, -1), 6);
}

TEST_F(BtnkMapTest, KeyboardAndSteamInputOverrideTheProfile)
{
    g_gamestate.m_dataLive.m_btnmapk = BTNMAPK_SwappedLeftRight;
    g_gamestate.m_dataLive.m_contork = CONTORK_Left;
    EXPECT_EQ(CurrentBtnmapk(), BTNMAPK_SwappedLeftRight);
    EXPECT_EQ(MapBtnkToBit(kBtnkJump), 3); // 2 turned left
    g_fKeyboardActive = true;
    EXPECT_EQ(CurrentBtnmapk(), BTNMAPK_MouseAndKeyboard);
    EXPECT_EQ(CurrentContork(), CONTORK_Default);
    EXPECT_EQ(MapBtnkToBit(kBtnkJump), 28);
    g_fKeyboardActive = false;
    g_inputmode.fSteamInputActive = true;
    EXPECT_EQ(CurrentBtnmapk(), BTNMAPK_SteamInput);
    EXPECT_EQ(MapBtnkToBit(kBtnkJump), 6);
}

TEST_F(BtnkMapTest, PhotoModeTakesItsKeyUntilATouchPadIsSeen)
{
    g_inputmode.fMainPadHasTouchPad = false;
    for (int32_t btnmapk : {0, 1, 2, 3, 5})
        EXPECT_EQ(MapBtnkToBitFor(kbtnkPhotoMode, btnmapk, CONTORK_Default), kfbtnPhotoModeKeyboard);
    g_inputmode.fMainPadHasTouchPad = true;
    EXPECT_EQ(MapBtnkToBitFor(kbtnkPhotoMode, BTNMAPK_Default, CONTORK_Default), 4);
}

bool s_fAiming = false;

TEST_F(BtnkMapTest, MoveStickSwapsWithTheLayoutAndBackWhileAiming)
{
    EXPECT_EQ(CapkFromAbscapk(ABSCAPK_MoveStick, BTNMAPK_Default), CAPK_LeftStick);
    EXPECT_EQ(CapkFromAbscapk(ABSCAPK_MoveStick, BTNMAPK_SwappedLeftRight), CAPK_RightStick);
    EXPECT_EQ(CapkFromAbscapk(ABSCAPK_CameraStick, BTNMAPK_SouthpawAttacksOnTriggers), CAPK_LeftStick);
    EXPECT_EQ(CapkFromAbscapk(ABSCAPK_MenuMoveStick, BTNMAPK_SwappedLeftRight), CAPK_LeftStick);
    g_gamestate.m_dataLive.m_stusk = STUSK_SwappedWhileAiming;
    s_fAiming = true;
    g_pfnFHeroAiming = [] { return s_fAiming; };
    EXPECT_EQ(CapkFromAbscapk(ABSCAPK_MoveStick, BTNMAPK_SwappedLeftRight), CAPK_LeftStick);
    EXPECT_EQ(CapkFromAbscapk(ABSCAPK_MoveStick, BTNMAPK_Default), CAPK_RightStick);
    s_fAiming = false;
    EXPECT_EQ(CapkFromAbscapk(ABSCAPK_MoveStick, BTNMAPK_SwappedLeftRight), CAPK_RightStick);
    // Fixed controls, and gyro only on a pad that has one (no pad here).
    EXPECT_EQ(CapkFromAbscapk(ABSCAPK_Mouse, BTNMAPK_Default), CAPK_Mouse);
    EXPECT_EQ(CapkFromAbscapk(ABSCAPK_Gyro, BTNMAPK_Default), -1);
    EXPECT_EQ(CapkFromAbscapk(-1, BTNMAPK_Default), -1);
    EXPECT_EQ(CapkMaskFromAbscapkMask((1u << ABSCAPK_Gyro) | (1u << ABSCAPK_LightBar)), 1u << CAPK_LightBar);
}

TEST_F(BtnkMapTest, SmallQueriesAnswerAsTabled)
{
    int32_t btnkPad = -1;
    ASSERT_TRUE(PadBtnkFromBtnk(kBtnkJump, &btnkPad));
    EXPECT_EQ(btnkPad, 168); // "X"
    ASSERT_TRUE(PadBtnkFromBtnk(183, &btnkPad));
    EXPECT_EQ(btnkPad, 183);
    EXPECT_FALSE(PadBtnkFromBtnk(108, &btnkPad)); // "SlowWalk": no pad button

    uint32_t rgba = 0;
    EXPECT_TRUE(FFaceButtonColor(5, &rgba));
    EXPECT_EQ(rgba, 0xffbdab00u);
    EXPECT_TRUE(FFaceButtonColor(8, &rgba));
    EXPECT_EQ(rgba, 0xff6b3eefu);
    EXPECT_FALSE(FFaceButtonColor(9, &rgba));

    EXPECT_EQ(FIsBtnkOnRightHand(kBtnkAttack1), 1);
    EXPECT_EQ(FIsBtnkOnRightHand(kBtnkMenuUp), 0);
    EXPECT_EQ(FIsBtnkOnRightHand(kBtnkFocus), -1);
    EXPECT_EQ(FIsBtnkOnRightHand(-1), -1);
    g_gamestate.m_dataLive.m_contork = CONTORK_UpsideDown;
    EXPECT_EQ(FIsBtnkOnRightHand(kBtnkAttack1), 0);
    EXPECT_EQ(FIsBtnkOnRightHand(kBtnkMenuUp), 1);

    EXPECT_EQ(IpdkFromDeviceKind(IPDK_Hapticor), IPDK_Hapticor);
    EXPECT_EQ(IpdkFromDeviceKind(9), IPDK_XboxOne);
    g_inputmode.ipdkLastController = IPDK_SteamDeck;
    EXPECT_EQ(IpdkFromDeviceKind(IPDK_MouseAndKeyboard), IPDK_SteamDeck);
    g_inputmode.ipdkLastController = IPDK_MouseAndKeyboard; // resolved once, never again
    EXPECT_EQ(IpdkFromDeviceKind(IPDK_MouseAndKeyboard), IPDK_XboxOne);
}

TEST(ActionTables, KeyboardAndSteamActionsCoverTheirButtonsOnce)
{
    std::set<int32_t> setFbtn;
    std::set<std::string> setName;
    int cMenu = 0;
    for (const SKeyAction &ka : g_akeyaction) {
        ASSERT_NE(ka.pszName, nullptr);
        EXPECT_EQ(std::string(ka.pszName).rfind("u_action_", 0), 0u) << ka.pszName;
        EXPECT_TRUE(setFbtn.insert(ka.fbtn).second) << ka.pszName;
        EXPECT_TRUE(setName.insert(ka.pszName).second) << ka.pszName;
        EXPECT_GE(ka.fbtn, 24);
        EXPECT_LE(ka.fbtn, 118);
        cMenu += ka.fMenu;
    }
    EXPECT_EQ(setFbtn.size(), size_t(kcKeyAction));
    EXPECT_EQ(cMenu, 35); // "u_action_yes" to the end
    EXPECT_STREQ(g_akeyaction[0].pszName, "u_action_mkbmoveforwards");
    EXPECT_STREQ(g_akeyaction[kcKeyAction - 1].pszName, "u_action_tboverlayf1");
    EXPECT_EQ(g_akeyaction[kcKeyAction - 1].fbtn, 118);
    for (const SSteamDigitalAction &sa : g_asteamaction)
        EXPECT_TRUE(setFbtn.insert(sa.fbtn).second) << sa.pszName;
}

} // namespace
