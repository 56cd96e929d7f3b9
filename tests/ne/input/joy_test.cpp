#include "extern/qvapp/Src/qvactions.h"
#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/standin/soundengine/soundengine.h"
#include "ne/camera/view.h"
#include "ne/character/hero.h"
#include "ne/cine/gamemod.h"
#include "ne/core/frameclock.h"
#include "ne/core/identity.h"
#include "ne/core/platform_time.h"
#include "ne/input/actionbindings.h"
#include "ne/input/actiontables.h"
#include "ne/input/joy.h"
#include "ne/input/joylistener.h"
#include "ne/input/padslotdefaults.h"
#include "ne/input/rumblepresets.h"
#include "ne/input/usermgr.h"
#include "ne/math/quat.h"
#include "ne/math/xform.h"
#include "ne/online/localusers.h"
#include "ne/profile/playerprofile.h"
#include "ne/script/signalargs.h"
#include "ne/script/signallistener.h"
#include "ne/script/splicestruct.h"
#include "ne/script/variant.h"
#include "ne/sound/rumblesound.h"
#include "ne/sound/soundmanager.h"
#include "ne/ui/glyphtextbox.h"
#include "ne/world/po.h"
#include "ne/world/worldmgr.h"
#include "tests/extern/qvapp/fakepads.h"
#include "tests/extern/qvapp/inputfixture.h"
#include "tests/ne/input/joypadfixture.h"
#include "tests/support/soundinfo.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>

namespace {

constexpr int32_t kBtnkJump = 4;       // "X" (platform 410, the pad library's A) in the default layout
constexpr int32_t kBtnkRangedAim = 26; // L2
constexpr int32_t kBtnkTargetLock = 11;
constexpr int32_t kMakeSpace = 57;
constexpr uint16_t kVkSpace = 0x20;

} // namespace

using qmtest::JoyPadTest;
using qmtest::kUserId;
using qmtest::kXButtonA;

namespace {

TEST_F(JoyPadTest, HigherCaptureWinsAndPeeksSeeOnlyWhatIsFree)
{
    CJoy *pjoyLow = Joy(JOYPRI_Skill, {kBtnkJump});
    CJoy *pjoyHigh = Joy(JOYPRI_Menu, {kBtnkJump});
    CJoy *pjoyPeekAbove = Joy(JOYPRI_DialogBox, {});
    CJoy *pjoyPeekBelow = Joy(JOYPRI_Gadget, {});
    const int32_t abtnk[] = {kBtnkJump};
    pjoyPeekAbove->SetPeekMaskFrom(abtnk, 1, nullptr, 0);
    pjoyPeekBelow->SetPeekMaskFrom(abtnk, 1, nullptr, 0);
    ASSERT_EQ(pjoyLow->m_player, 0);

    Step(0);
    Step(kXButtonA);
    EXPECT_TRUE(pjoyHigh->FIsBtnkDown(kBtnkJump));
    EXPECT_FALSE(pjoyLow->FIsBtnkDown(kBtnkJump));
    EXPECT_FALSE(pjoyLow->FIsBtnkPressed(kBtnkJump, 1.0f));
    EXPECT_TRUE(pjoyPeekAbove->FIsBtnkPressedPeek(kBtnkJump));
    EXPECT_FALSE(pjoyPeekBelow->FIsBtnkDownPeek(kBtnkJump));
    EXPECT_TRUE(pjoyHigh->FIsBtnkPressed(kBtnkJump, 1.0f));
    EXPECT_FALSE(pjoyHigh->FIsBtnkPressed(kBtnkJump, 1.0f)); // consumed

    // The winner drops Jump: the one below takes it, and the peek between them sees it free.
    pjoyHigh->SetCaptureMaskFrom(nullptr, 0, nullptr, 0);
    EXPECT_TRUE(pjoyLow->FIsBtnkDown(kBtnkJump));
    EXPECT_TRUE(pjoyPeekBelow->FIsBtnkDownPeek(kBtnkJump));
    // The winner goes: the one below takes it.
    pjoyHigh->SetCaptureMaskFrom(abtnk, 1, nullptr, 0);
    EXPECT_FALSE(pjoyLow->FIsBtnkDown(kBtnkJump));
    ReleaseJoy(pjoyHigh);
    m_apjoy.erase(m_apjoy.begin() + 1);
    EXPECT_TRUE(pjoyLow->FIsBtnkDown(kBtnkJump));
}

TEST_F(JoyPadTest, PressWindowsNoClearAndClear)
{
    CJoy *pjoy = Joy(JOYPRI_Skill, {kBtnkJump});
    Step(0);
    Step(kXButtonA);
    // Window 0 holds only at the tick of the press.
    EXPECT_TRUE(pjoy->FIsBtnkPressedNoClear(kBtnkJump, 0.0f));
    ++g_frameclock.m_aclk[CLOCKK_Frame].m_tick;
    EXPECT_FALSE(pjoy->FIsBtnkPressedNoClear(kBtnkJump, 0.0f));
    EXPECT_TRUE(pjoy->FIsBtnkPressedNoClear(kBtnkJump, 0.2f));
    EXPECT_TRUE(pjoy->FIsBtnkHeldNoClear(kBtnkJump));
    EXPECT_TRUE(pjoy->FIsBtnkPressed(kBtnkJump, 0.2f));
    EXPECT_FALSE(pjoy->FIsBtnkPressed(kBtnkJump, 0.2f));

    // A press nobody consumes keeps its bit but ages out of the window.
    Step(0);
    EXPECT_TRUE(pjoy->FIsBtnkReleasedNoClear(kBtnkJump, 0.2f));
    Step(kXButtonA);
    for (int i = 0; i < 14; ++i) // about 0.23 s held
        Step(kXButtonA);
    EXPECT_FALSE(pjoy->FIsBtnkPressedNoClear(kBtnkJump, 0.2f));
    EXPECT_TRUE(pjoy->FIsBtnkPressedPeek(kBtnkJump) == false); // no peek request
    EXPECT_TRUE(pjoy->FIsBtnkHeld(kBtnkJump));
    EXPECT_FALSE(pjoy->FIsBtnkHeldNoClear(kBtnkJump));
    const SBtnInfo btni = pjoy->BtniFromBtnk(kBtnkJump);
    EXPECT_NE(btni.atick[BTNTIMEK_Press], TICK_NEVER);
    EXPECT_EQ(pjoy->BtniFromBtnk(kBtnkTargetLock).atick[BTNTIMEK_Press], TICK_NEVER);
}

TEST_F(JoyPadTest, TriggerReadsItsAnalogValueAndLockedJoysKeepTheirRequest)
{
    CJoy *pjoy = Joy(JOYPRI_Skill, {kBtnkRangedAim});
    Step(0);
    Step(0, 100);
    const float u = m_pinput->AxisValue(600, 0);
    ASSERT_GT(u, 0.0f);
    ASSERT_LT(u, 1.0f);
    EXPECT_FLOAT_EQ(pjoy->UFromBtnk(kBtnkRangedAim), u);
    EXPECT_TRUE(pjoy->FIsBtnkDown(kBtnkRangedAim)); // moved fast enough to count as a press

    pjoy->m_fLocked = 1;
    const int32_t abtnk[] = {kBtnkJump};
    pjoy->SetCaptureMaskFrom(abtnk, 1, nullptr, 0);
    EXPECT_TRUE(pjoy->setCapture.req.FHasBtnk(kBtnkRangedAim));
    EXPECT_FALSE(pjoy->setCapture.req.FHasBtnk(kBtnkJump));
}

TEST_F(JoyPadTest, JoysOfAUserWithoutASlotWaitUnassigned)
{
    CJoy *pjoy = PJoyNewAll(&g_usermgr, 99, JOYPRI_Menu);
    m_apjoy.push_back(pjoy);
    ASSERT_NE(pjoy, nullptr);
    EXPECT_EQ(pjoy->m_player, -1);
    EXPECT_EQ(pjoy->m_ppadslot, &g_usermgr.m_padslotDefault);
    Step(kXButtonA);
    EXPECT_FALSE(pjoy->FIsBtnkDown(kBtnkJump));
    EXPECT_EQ(PJoyNew(&g_usermgr, -1, JOYPRI_Menu, SJoyRequest{}), nullptr);

    // The user signs in: the next poll moves the object into the user's slot.
    PLocalUserIds()->Append(99);
    Step(kXButtonA);
    EXPECT_EQ(pjoy->m_player, 1);
    EXPECT_FALSE(pjoy->FIsBtnkDown(kBtnkJump)); // its slot has no pad
    PLocalUserIds()->RemoveAt(1);
    Step(0);
    EXPECT_EQ(pjoy->m_player, -1);
    EXPECT_EQ(g_usermgr.m_apadslot[1].playerPlatform, -1);
}

TEST_F(JoyPadTest, JoysForAnObjectFollowTheObjectsUser)
{
    EXPECT_EQ(PJoyNewForObject(&g_usermgr, nullptr, JOYPRI_Menu, SJoyRequest{}), nullptr);
    // The game's id table holds the user's id; the object holding it is filled in below.
    CIdTable &users = g_gametextlanguage.m_idtable;
    if (std::find(users.m_aryId.begin(), users.m_aryId.end(), kUserId) == users.m_aryId.end())
        users.AddId(kUserId);
    CPo poHero;
    CPo poOther;
    poHero.SetUserId(kUserId);
    const int32_t abtnk[] = {kBtnkJump};
    CJoy *pjoyHero = PJoyNewWithMaskForObject(&g_usermgr, &poHero, JOYPRI_Menu, abtnk, 1, nullptr, 0);
    CJoy *pjoyOther = PJoyNewWithMaskForObject(&g_usermgr, &poOther, JOYPRI_Menu, abtnk, 1, nullptr, 0);
    CJoy *pjoyUser = PJoyNew(&g_usermgr, kUserId, JOYPRI_Zero, SJoyRequest{});
    ASSERT_TRUE(pjoyHero && pjoyOther && pjoyUser);
    EXPECT_EQ(pjoyHero->m_player, 0);
    EXPECT_EQ(pjoyHero->UserId(), kUserId);
    EXPECT_EQ(pjoyHero->PViewObject(), &poHero);
    EXPECT_EQ(pjoyOther->m_player, -1);
    EXPECT_EQ(pjoyOther->UserId(), -1);
    // Without a view object of its own a user's joy views through the object holding the id.
    EXPECT_EQ(pjoyUser->PViewObject(), &poHero);
    Step(kXButtonA);
    EXPECT_TRUE(pjoyHero->FIsBtnkDown(kBtnkJump) != pjoyOther->FIsBtnkDown(kBtnkJump));

    // The id passes to the other object: its waiting joy joins the user's slot on the next poll.
    poOther.SetUserId(kUserId);
    EXPECT_EQ(pjoyHero->UserId(), -1);
    EXPECT_EQ(pjoyUser->PViewObject(), &poOther);
    Step(0);
    EXPECT_EQ(pjoyOther->m_player, 0);
    EXPECT_EQ(pjoyOther->UserId(), kUserId);
    for (CJoy *pjoy : {pjoyHero, pjoyOther, pjoyUser})
        ReleaseJoy(pjoy);
}

TEST_F(JoyPadTest, InputFocusIsLostWhileThePlatformBlocksInputThoughAPadIsConnected)
{
    ASSERT_TRUE(g_usermgr.m_apadslot[0].fConnected);
    ASSERT_TRUE(qv::GetApp()->FInputBlocked()); // no game window in this fixture
    Step(0);
    EXPECT_TRUE(g_inputmode.fInputFocusLost);
}

TEST_F(JoyPadTest, KeyboardActionsBecomeButtonsOfTheKeyboardLayout)
{
    SetupSteamInputActions();
    ASSERT_NE(g_apactionByFbtn[28], nullptr);
    EXPECT_EQ(g_apactionByFbtn[28]->KeyOfBinding(0), kMakeSpace);
    CJoy *pjoy = Joy(JOYPRI_Skill, {kBtnkJump});
    Step(0);
    Tick([&] { KeyDown(kMakeSpace, kVkSpace); });
    EXPECT_TRUE(g_fKeyboardActive);
    EXPECT_EQ(MapBtnkToBit(kBtnkJump), 28);
    EXPECT_TRUE(pjoy->FIsBtnkPressed(kBtnkJump, 0.2f));

    // Leaving a menu with the key held: the game does not see it until it is released.
    g_usermgr.ReleaseMenuCapture();
    EXPECT_FALSE(pjoy->FIsBtnkDown(kBtnkJump));
    Tick();
    EXPECT_FALSE(pjoy->FIsBtnkDown(kBtnkJump));
    Tick([&] { KeyUp(kMakeSpace, kVkSpace); });
    Tick([&] { KeyDown(kMakeSpace, kVkSpace); });
    EXPECT_TRUE(pjoy->FIsBtnkDown(kBtnkJump));
    Tick([&] { KeyUp(kMakeSpace, kVkSpace); });
    ForgetActions();
}

TEST(UserManagerStartup, SlotsStartEmptyWithTheirDefaults)
{
    CUserManager mgr;
    for (int i = 0; i < kcPadSlot; ++i) {
        EXPECT_EQ(mgr.m_apadslot[i].iSlot, i);
        EXPECT_EQ(mgr.m_apadslot[i].userId, -1);
        EXPECT_EQ(mgr.m_apadslot[i].playerPlatform, -1);
        EXPECT_EQ(mgr.m_apadslot[i].btns.aatick[kcFbtn - 1][BTNTIMEK_FirstPress], TICK_NEVER);
        EXPECT_EQ(mgr.m_apadslot[i].stickLeft.bDeadZone, kbStickDeadZoneDefault);
        EXPECT_FLOAT_EQ(mgr.m_apadslot[i].touchAspect, 2.0382166f);
    }
    EXPECT_EQ(mgr.m_padslotDefault.playerPlatform, -1);
    EXPECT_EQ(mgr.m_tickVibrationRefresh, TICK_NEVER);
    EXPECT_EQ(mgr.m_playerHapticsOutput, -1);
    EXPECT_EQ(mgr.ClassId(), 527);
}

} // namespace

namespace {

constexpr int32_t kBtnkRangedFire = 27;

CJoy *JoyWithRumble(int32_t priority, bool fLightBar = false)
{
    const int32_t abtnk[] = {kBtnkRangedAim, kBtnkRangedFire};
    const int32_t aabscapk[] = {ABSCAPK_Rumble, fLightBar ? ABSCAPK_LightBar : ABSCAPK_Rumble};
    return PJoyNewWithMask(&g_usermgr, kUserId, priority, abtnk, 2, aabscapk, 2);
}

TEST_F(JoyPadTest, RumblesMixByPriorityAndAHigherCaptureMutesThoseBelow)
{
    CJoy *pjoySkill = JoyWithRumble(JOYPRI_Skill);
    m_apjoy.push_back(pjoySkill);
    Step(kXButtonA); // the pad becomes the player's device
    Step(0);
    // Presets outside 0..20, negative ones too, and a request without "Rumble" are refused.
    for (int32_t rumk : {21, -1, -5, 1000})
        EXPECT_EQ(pjoySkill->StartRumblePreset(rumk, g_dtRumbleEndless, 1.0f), -1) << rumk;
    EXPECT_EQ(pjoySkill->StartRumblePresetSimple(3, g_dtRumbleEndless, 1.0f), -1);
    const int32_t handle = pjoySkill->StartRumblePreset(3, g_dtRumbleEndless, 1.0f); // right 255, endless
    ASSERT_NE(handle, -1);
    Step(0);
    EXPECT_FLOAT_EQ(m_pinput->MotorStrength(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(m_pinput->MotorStrength(0, 1), 0.0f);

    CJoy *pjoyMenu = JoyWithRumble(JOYPRI_Menu);
    Step(0);
    EXPECT_FLOAT_EQ(m_pinput->MotorStrength(0, 0), 0.0f);
    ReleaseJoy(pjoyMenu);
    Step(0);
    EXPECT_FLOAT_EQ(m_pinput->MotorStrength(0, 0), 1.0f);

    pjoySkill->SetRumbleStrength(handle, 0.5f);
    Step(0);
    EXPECT_NEAR(m_pinput->MotorStrength(0, 0), 127.0f / 255.0f, 1e-6f);
    g_gamestate.m_dataLive.m_rumprefA = RUMPREF_Subtle;
    pjoySkill->SetRumbleStrength(handle, 0.5f); // 0.3 of full strength
    Step(0);
    EXPECT_NEAR(m_pinput->MotorStrength(0, 0), 76.0f / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(HapticsMasterLevel(), 0.5f);
    g_gamestate.m_dataLive.m_rumprefA = RUMPREF_Off;
    Step(0);
    EXPECT_FLOAT_EQ(m_pinput->MotorStrength(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(HapticsMasterLevel(), 0.0f);
    g_gamestate.m_dataLive.m_rumprefA = RUMPREF_Default;
    pjoySkill->StopRumble(handle);
    pjoySkill->StopRumble(handle); // no longer held: ignored
    EXPECT_FALSE(pjoySkill->FIsRumbleActive(handle));
    EXPECT_FALSE(pjoySkill->FIsRumbleActive(-1));
}

TEST_F(JoyPadTest, ARumblesSoundEventPlaysUntilTheRumbleStops)
{
    constexpr uint64_t khashRumbleSound = 0x5151'0001ull;
    constexpr uint32_t kidRumbleSound = 9101;
    STestSoundInfo info;
    info.AddEvent(khashRumbleSound, kidRumbleSound, 0, true);
    CJoy *pjoy = JoyWithRumble(JOYPRI_Skill);
    m_apjoy.push_back(pjoy);
    Step(kXButtonA);
    const uint32_t idBefore = sndeng::IdPlayingLast();
    const int32_t handle = pjoy->StartRumble(khashRumbleSound, g_dtRumbleEndless, 1.0f, nullptr);
    ASSERT_NE(handle, -1);
    g_soundmanager.Update();
    g_soundmanager.UpdateEmitters();
    const uint32_t idPlaying = sndeng::IdPlayingLast();
    ASSERT_EQ(idPlaying, idBefore + 1);
    EXPECT_TRUE(sndeng::FIsPlaying(idPlaying));
    pjoy->StopRumble(handle);
    g_soundmanager.Update();
    g_soundmanager.UpdateEmitters();
    EXPECT_FALSE(sndeng::FIsPlaying(idPlaying));
}

TEST_F(JoyPadTest, LoopingPatternsRestartAndOthersEndAfterTheirLastStep)
{
    CJoy *pjoy = JoyWithRumble(JOYPRI_Skill);
    m_apjoy.push_back(pjoy);
    Step(kXButtonA);
    const int32_t handleLoop = pjoy->StartRumblePreset(5, g_dtRumbleEndless, 1.0f);  // 0.05 s on, 0.05 s off
    const int32_t handleOnce = pjoy->StartRumblePreset(19, g_dtRumbleEndless, 1.0f); // 0.26 s in all
    const int32_t handleTimed = pjoy->StartRumblePreset(3, 0.1f, 1.0f);
    for (int i = 0; i < 20; ++i) // a third of a second
        Step(0);
    EXPECT_TRUE(pjoy->FIsRumbleActive(handleLoop));
    EXPECT_FALSE(pjoy->FIsRumbleActive(handleOnce));
    EXPECT_FALSE(pjoy->FIsRumbleActive(handleTimed));
}

TEST_F(JoyPadTest, TriggerEffectsFollowTheLayoutAndTheFirstJoyThatWantsThem)
{
    CJoy *pjoy = JoyWithRumble(JOYPRI_Skill, true);
    m_apjoy.push_back(pjoy);
    Step(kXButtonA);
    Step(0);
    pjoy->SetTriggerFeedbackNormal(kBtnkRangedFire, 0.5f, 0.5f);
    EXPECT_EQ(pjoy->m_atf[1].mode, kTriggerModeNormal);
    EXPECT_EQ(pjoy->m_atf[1].b, 4);
    Step(0);
    EXPECT_EQ(g_usermgr.m_apadslot[0].atfSent[1].mode, kTriggerModeNormal);
    pjoy->SetTriggerFeedbackGun(kBtnkRangedFire, 0.8f, 0.5f, 1.0f); // start past end: off
    EXPECT_EQ(pjoy->m_atf[1].mode, kTriggerModeOff);
    g_gamestate.m_dataLive.m_btnmapk = BTNMAPK_SwappedLeftRight;
    pjoy->SetTriggerFeedbackGun(kBtnkRangedFire, 0.3f, 0.7f, 0.5f);
    g_gamestate.m_dataLive.m_btnmapk = BTNMAPK_Default;
    EXPECT_EQ(pjoy->m_atf[0].mode, kTriggerModeGun);
    EXPECT_EQ(pjoy->m_atf[0].a, 3);
    EXPECT_EQ(pjoy->m_atf[0].b, 6);
    EXPECT_EQ(pjoy->m_atf[0].c, 4);

    // The light bar: only with "LightBar" in the request, and not while locked.
    pjoy->SetLightBarColor(0xff0000ff);
    EXPECT_EQ(pjoy->m_rgbaLightBar, 0xff0000ffu);
    Step(0);
    EXPECT_EQ(g_usermgr.m_apadslot[0].rgbaLightBarSent, 0xff0000ffu);
    pjoy->m_fLocked = 1;
    pjoy->ResetLightBarColor();
    EXPECT_EQ(pjoy->m_rgbaLightBar, 0xff0000ffu);
    CJoy *pjoyNoLight = JoyWithRumble(JOYPRI_Gadget);
    m_apjoy.push_back(pjoyNoLight);
    pjoyNoLight->SetLightBarColor(0xff00ff00);
    EXPECT_EQ(pjoyNoLight->m_rgbaLightBar, g_rgbaLightBarDefault);
}

} // namespace

namespace {

constexpr uint16_t kXThumbRight = 0x0080; // R3

CJoy *JoyWithSticks(int32_t priority)
{
    const int32_t abtnk[] = {kBtnkJump};
    const int32_t aabscapk[] = {ABSCAPK_MoveStick, ABSCAPK_CameraStick, ABSCAPK_TouchPad, ABSCAPK_Gyro};
    return PJoyNewWithMask(&g_usermgr, kUserId, priority, abtnk, 1, aabscapk, 4);
}

TEST_F(JoyPadTest, SticksReadThroughTheGrantAndTurnWithTheOrientation)
{
    CJoy *pjoy = JoyWithSticks(JOYPRI_Skill);
    m_apjoy.push_back(pjoy);
    Step(kXButtonA);
    m_xinput.Set(0, {0, 0, 0, 32767, 0, 0, 0}); // left stick full right
    Tick();
    // Byte steps leave the centre of the other axis 1/255 off.
    constexpr float kTolerance = 0.005f;
    EXPECT_NEAR(pjoy->XStickFromBtnk(ABSCAPK_MoveStick), 1.0f, kTolerance);
    EXPECT_NEAR(pjoy->YStickFromBtnk(ABSCAPK_MoveStick), 0.0f, kTolerance);
    EXPECT_FLOAT_EQ(pjoy->UStickMagFromBtnk(ABSCAPK_MoveStick), 1.0f);
    EXPECT_FLOAT_EQ(pjoy->UStickMagFromBtnk(ABSCAPK_CameraStick), 0.0f);
    EXPECT_FLOAT_EQ(pjoy->XStickFromBtnkPeek(ABSCAPK_MoveStick), 0.0f); // nothing peeked
    // Without a hero or a view the stick is measured against the world's axes (x forward).
    EXPECT_NEAR(pjoy->RadStickHeadingFromBtnk(ABSCAPK_MoveStick), -std::numbers::pi_v<float> / 2, kTolerance);
    EXPECT_TRUE(pjoy->FIsPadActive());
    EXPECT_TRUE(pjoy->FIsPadActiveForJoy());
    g_gamestate.m_dataLive.m_contork = CONTORK_Right;
    EXPECT_NEAR(pjoy->XStickFromBtnk(ABSCAPK_MoveStick), 0.0f, kTolerance);
    EXPECT_NEAR(pjoy->YStickFromBtnk(ABSCAPK_MoveStick), -1.0f, kTolerance);
    g_gamestate.m_dataLive.m_contork = CONTORK_Default;
    // A higher capture of the move stick takes it away.
    CJoy *pjoyCamera = JoyWithSticks(JOYPRI_Camera);
    EXPECT_FLOAT_EQ(pjoy->XStickFromBtnk(ABSCAPK_MoveStick), 0.0f);
    EXPECT_NEAR(pjoyCamera->XStickFromBtnk(ABSCAPK_MoveStick), 1.0f, kTolerance);
    ReleaseJoy(pjoyCamera);
    // No gyro on this pad: never granted.
    float av[3] = {1, 1, 1};
    pjoy->GyroVector(av);
    EXPECT_EQ(av[0], 0.0f);
}

TEST_F(JoyPadTest, StickHeadingsAreMeasuredAgainstTheHerosCameraAndRestOnItsFacing)
{
    constexpr float kPi = std::numbers::pi_v<float>;
    constexpr float kTolerance = 0.01f;
    constexpr float kYawHero = 0.5f;
    CPo poHero;
    poHero.SetPosRotLocal({0, 0, 0, 1}, QuatFromAxisAngle(g_vecZAxis, kYawHero));
    poHero.SetUserId(kUserId);
    CView view;
    SXform::FromYawPitch(view.m_xformWorld, kPi / 2, 0.0f); // the camera looks along +y
    poHero.SetViewOverride(&view);
    g_pHero = &poHero;
    const int32_t aabscapk[] = {ABSCAPK_MoveStick};
    CJoy *pjoy = PJoyNewWithMaskForObject(&g_usermgr, &poHero, JOYPRI_Skill, nullptr, 0, aabscapk, 1);
    ASSERT_TRUE(pjoy);
    Step(kXButtonA);

    const struct
    {
        const char *pszName;
        int16_t x, y;
        float radHeading;
    } kaCase[] = {
        {"up: the camera's forward", 0, 32767, kPi / 2},
        {"right: the camera's right", 32767, 0, 0.0f},
        {"left", -32768, 0, kPi},
        {"centre: the hero's facing", 0, 0, kYawHero},
    };
    for (const auto &c : kaCase) {
        m_xinput.Set(0, {0, 0, 0, c.x, c.y, 0, 0});
        Tick();
        EXPECT_NEAR(std::fabs(RadWrap(pjoy->RadStickHeadingFromBtnk(ABSCAPK_MoveStick) - c.radHeading)), 0.0f,
                    kTolerance)
            << c.pszName;
    }
    // The orientation adds its offset; the peek form without its grant answers the facing.
    m_xinput.Set(0, {0, 0, 0, 0, 32767, 0, 0});
    Tick();
    g_gamestate.m_dataLive.m_contork = CONTORK_Left;
    EXPECT_NEAR(std::fabs(pjoy->RadStickHeadingFromBtnk(ABSCAPK_MoveStick)), kPi, kTolerance);
    g_gamestate.m_dataLive.m_contork = CONTORK_Default;
    EXPECT_NEAR(pjoy->RadStickHeadingFromBtnkPeek(ABSCAPK_MoveStick), kYawHero, kTolerance);

    ReleaseJoy(pjoy);
    g_pHero = nullptr;
    poHero.SetViewOverride(nullptr);
}

TEST_F(JoyPadTest, AnotherDeviceOnTheSlotEmptiesTheMotionHistory)
{
    SPadSlot &slot = g_usermgr.m_apadslot[0];
    for (int i = 0; i < 5; ++i)
        Step(kXButtonA);
    ASSERT_EQ(slot.cMotion, 5);
    // The pad leaves and another takes its place in the same frame: the platform reports the
    // player's device reset, and nothing the old pad moved is kept.
    m_xinput.pads[0].fPresent = false;
    m_xinput.Set(1, {kXButtonA, 0, 0, 0, 0, 0, 0});
    Tick();
    ASSERT_TRUE(m_pinput->FPadKindChanged(0));
    EXPECT_EQ(slot.cMotion, 0);
}

TEST_F(JoyPadTest, TenIdleMinutesGoLongIdleUnlessTheSessionsModeForbidsIt)
{
    constexpr int64_t kns601Seconds = 601'000'000'000;
    CIdTable &users = g_gametextlanguage.m_idtable;
    Step(0);
    ASSERT_EQ(g_usermgr.m_idleState, kIdleIdle);
    g_usermgr.m_qpcIdleStart -= ksd::Platform::TicksFromNs(kns601Seconds);
    users.m_mode = 2;
    Step(0);
    EXPECT_EQ(g_usermgr.m_idleState, kIdleIdle);
    users.m_mode = 0;
    Step(0);
    EXPECT_EQ(g_usermgr.m_idleState, kIdleLongIdle);
    EXPECT_GE(g_usermgr.IdleSeconds(), 600.0f);
    Step(kXButtonA);
    EXPECT_EQ(g_usermgr.m_idleState, kIdleActive);
    EXPECT_EQ(g_usermgr.IdleSeconds(), 0.0f);
}

TEST_F(JoyPadTest, TheRightStickDrivesTheTouchPadUntilItsClick)
{
    CJoy *pjoy = JoyWithSticks(JOYPRI_Skill);
    m_apjoy.push_back(pjoy);
    Step(kXButtonA);
    Step(0);
    g_inputmode.fTouchPadEmulation = true;
    m_xinput.Set(0, {0, 0, 0, 0, 0, 16000, 0}); // right stick half right
    Tick();
    float axy[kcTouchPoint][2] = {};
    ASSERT_EQ(pjoy->TouchPoints(axy), 1);
    EXPECT_GT(axy[0][0], 0.1f);
    EXPECT_FLOAT_EQ(pjoy->XStickFromBtnk(ABSCAPK_CameraStick), 0.0f); // the stick itself reads centred
    EXPECT_TRUE(g_usermgr.m_apadslot[0].btns.grfDown.FIsSet(kfbtnTouch));
    m_xinput.Set(0, {kXThumbRight, 0, 0, 0, 0, 0, 0});
    Tick();
    EXPECT_FALSE(g_inputmode.fTouchPadEmulation);
    EXPECT_TRUE(g_usermgr.m_apadslot[0].btns.grfDown.FIsSet(kfbtnPhotoModeKeyboard));
    EXPECT_FALSE(g_usermgr.m_apadslot[0].btns.grfDown.FIsSet(15));
}

} // namespace

namespace {

TEST_F(JoyPadTest, GameModFlagsHoldTheWorldLocksAndHandsOffCapturesAllInput)
{
    CJoy *pjoy = Joy(JOYPRI_Skill, {kBtnkJump});
    CGameMod *pmod = new CGameMod;
    ASSERT_NE(pmod, nullptr);
    pmod->SetFlags(FGAMEMOD_All);
    EXPECT_TRUE(g_worldmgr.FIsInputLocked());
    EXPECT_TRUE(g_worldmgr.FIsLock02Held());
    EXPECT_TRUE(g_worldmgr.FIsLock40Held());
    Step(kXButtonA);
    EXPECT_FALSE(pjoy->FIsBtnkDown(kBtnkJump)); // the hands-off capture holds it
    pmod->SetFlags(FGAMEMOD_AllExceptNoPause);
    EXPECT_FALSE(g_worldmgr.FIsLock02Held());
    EXPECT_TRUE(g_worldmgr.FIsInputLocked());
    EXPECT_EQ(g_worldmgr.CLockHolds(0x80), 1);
    delete pmod; // every lock goes with it
    for (uint32_t bit = 1; bit <= 0x80; bit <<= 1)
        EXPECT_EQ(g_worldmgr.CLockHolds(bit), 0) << bit;
    EXPECT_TRUE(pjoy->FIsBtnkDown(kBtnkJump));
    g_worldmgr.PopLock(7); // counters at 0 stay 0
    EXPECT_EQ(g_worldmgr.CLockHolds(0x01), 0);
    EXPECT_EQ(g_worldmgr.CLockHolds(0x04), 0);
}

} // namespace

namespace {

class CRecordingListener final : public CSignalListener
{
public:
    void OnSignal(int32_t signalNumber, CSignalArgs *pargs) override
    {
        asignal.push_back(signalNumber);
        if (signalNumber != ksignalBindingConflict) {
            an.push_back(pargs->FArgIsSetBool(0) ? 1 : 0);
            return;
        }
        // One structure {conflict found, the names}.
        ASSERT_EQ(pargs->count, 1);
        ASSERT_EQ(pargs->args[0].type, kSpliceTypeStruct);
        const CSpliceStruct *pstruct =
            reinterpret_cast<const CSpliceStruct *>(uintptr_t(pargs->args[0].payload));
        ASSERT_NE(pstruct, nullptr);
        int aib[kcSpliceStructFieldMax];
        pstruct->GetFieldOffsets(aib);
        const uint8_t *pbData = static_cast<const uint8_t *>(pstruct->data);
        an.push_back(pbData[aib[0]] ? 1 : 0);
        CVariant varText;
        varText.AssignFromRaw(pbData + aib[1], kSpliceTypeString);
        text = varText.PszString() ? varText.PszString() : "";
    }
    std::vector<int32_t> asignal;
    std::vector<int32_t> an;
    std::string text;
};

class CCountingBox final : public CGlyphTextBox
{
public:
    explicit CCountingBox(std::vector<CGlyphTextBox *> *plog) : m_plog(plog) {}
    void RefreshGlyphs() override { m_plog->push_back(this); }
    std::vector<CGlyphTextBox *> *m_plog;
};

TEST_F(JoyPadTest, PadResetsRefreshGlyphBoxesLastFirstAndFireTheResetSignal)
{
    std::vector<CGlyphTextBox *> alog;
    CCountingBox boxA(&alog), boxB(&alog), boxC(&alog);
    CJoyListener::Register(&boxA);
    CJoyListener::Register(&boxB);
    CJoyListener::Register(&boxB); // once
    CJoyListener::Register(&boxC);
    EXPECT_EQ(CJoyListener::Count(), 3);
    CJoyListener::Unregister(&boxA); // C takes A's place
    EXPECT_EQ(boxA.m_iJoyListener, -1);
    EXPECT_EQ(boxC.m_iJoyListener, 0);
    CRecordingListener listener;
    listener.Subscribe(ksignalPadsReset);
    g_usermgr.ResetPads(true);
    EXPECT_EQ(alog, (std::vector<CGlyphTextBox *>{&boxB, &boxC}));
    EXPECT_EQ(listener.asignal, std::vector<int32_t>{ksignalPadsReset});
    EXPECT_EQ(listener.an, std::vector<int32_t>{1});
    CJoyListener::Unregister(&boxB);
    CJoyListener::Unregister(&boxC);
    EXPECT_EQ(CJoyListener::Count(), 0);
}

TEST_F(JoyPadTest, RebindingToAKeyInUseReportsTheConflict)
{
    SetupSteamInputActions();
    qv::QvAction *pactionJump = ActionRecordOfFbtn(28);
    qv::QvAction *pactionDash = ActionRecordOfFbtn(40);
    ASSERT_NE(pactionJump, nullptr);
    ASSERT_NE(pactionDash, nullptr);
    const int32_t keyDash = pactionDash->KeyOfBinding(0);
    CRecordingListener listener;
    listener.Subscribe(ksignalBindingConflict);
    pactionJump->SetBinding(0, keyDash);
    OnActionRebound(pactionJump, 3, keyDash);
    EXPECT_EQ(listener.asignal, std::vector<int32_t>{ksignalBindingConflict});
    EXPECT_EQ(listener.an, std::vector<int32_t>{1});
    OnActionRebound(pactionJump, 3, 999); // nobody else uses it
    EXPECT_EQ(listener.an, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(ButtonLabelForAction(28, 0), m_pinput->ButtonName(keyDash));
    EXPECT_EQ(ButtonLabelForAction(90, 0), ""); // a menu action
    EXPECT_EQ(ButtonLabelForAction(28, 2), "");
    ForgetActions();
}

} // namespace
