#include "extern/qvapp/Src/qvactions.h"
#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvgamepad.h"
#include "extern/qvapp/Src/qvgamepad_zqe.h"
#include "extern/qvapp/Src/qvinput.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsettings.h"
#include "ne/character/hero.h"
#include "ne/core/frameclock.h"
#include "ne/core/identity.h"
#include "ne/input/actiontables.h"
#include "ne/input/buttonkindsets.h"
#include "ne/input/joy.h"
#include "ne/input/padslotdefaults.h"
#include "ne/input/steaminput.h"
#include "ne/input/usermgr.h"
#include "ne/object/lo.h"
#include "ne/online/localusers.h"
#include "ne/script/signalhub.h"
#include "ne/sound/hapticsoutput.h"

#include <algorithm>
#include <cmath>

// The per-frame controller poll: users to slots, each slot's read, edges, light bar, the input
// mode flags, the haptics output and the idle state.

namespace {

constexpr int32_t kButtonStateDown = 4;
constexpr int32_t kdtickHapticsRetry = 720; // 0.5 s
constexpr float kdtLongIdleAfter = 600.0f;  // seconds
constexpr int32_t kIdModeNoLongIdle = 2;    // the id table's mode that never goes long idle
constexpr float kMagShake = 2.0f;
constexpr float kSnapAt = 6.0f;
constexpr float kdtickMotionWindow = 359.5f; // 0.25 s
constexpr int32_t kfbtnShake = 21;
constexpr int32_t kfbtnSnapUp = 22;
constexpr int32_t kfbtnSnapDown = 23;

// Platform button codes and the physical buttons they set, in reading order.
struct SPadButtonRead
{
    int32_t code;
    int32_t fbtn;
};
constexpr SPadButtonRead s_apadread[] = {
    {406, 14}, {407, 15}, {404, 13}, {600, kfbtnL2}, {601, kfbtnR2}, {408, 9}, {409, 11}, {413, 5},
    {411, 8},  {410, 6},  {412, 7},  {400, 1},       {403, 4},       {401, 2}, {402, 3},  {405, 18},
};

struct SFrameTicks
{
    int32_t tickGame;
    int32_t tickUnscaled;
    float dtUnscaled;
};

SFrameTicks FrameTicks()
{
    return {g_frameclock.m_aclk[CLOCKK_Game].m_tick, g_frameclock.m_aclk[CLOCKK_Frame].m_tick,
            g_frameclock.m_aclk[CLOCKK_Frame].m_dt};
}

float MapTouch(float v, const STouchMap &map)
{
    return MapClamped(v, map.inMin, map.inMax, map.outMin, map.outMax);
}

uint8_t BStickX(float x)
{
    return uint8_t(std::clamp((x + 1.0f) * 127.5f, 0.0f, 255.0f));
}

uint8_t BStickY(float y)
{
    return uint8_t(std::clamp((1.0f - y) * 127.5f, 0.0f, 255.0f));
}

// A byte that rounds to the centre while its input is not zero moves one step off it.
uint8_t BOffCentre(uint8_t b, float v, bool fPositiveUp)
{
    if (b != kbStickCentre || v == 0.0f)
        return b;
    return (v > 0.0f) != fPositiveUp ? kbStickCentre + 1 : kbStickCentre - 1;
}

void SampleSticks(SPadSlot *pslot, uint8_t bLX, uint8_t bLY, uint8_t bRX, uint8_t bRY, const SFrameTicks &ft)
{
    // Headings are measured against the hero's camera.
    const SStickStamp stamp = {ft.tickGame, ft.tickUnscaled, g_pHero};
    StickSample(&pslot->stickLeft, bLX, bLY, stamp, &pslot->xLeft, &pslot->yLeft, &pslot->magLeft);
    StickSample(&pslot->stickRight, bRX, bRY, stamp, &pslot->xRight, &pslot->yRight, &pslot->magRight);
}

void EmptyMotionHistory(SPadSlot *pslot)
{
    pslot->iMotionHead = pslot->cMotion = 0;
}

void UpdateMotionHistory(SPadSlot *pslot, const SFrameTicks &ft)
{
    pslot->iMotionHead = (pslot->iMotionHead + kcMotionHistory - 1) % kcMotionHistory;
    pslot->cMotion = std::min(pslot->cMotion + 1, kcMotionHistory);
    SMotionEntry &entry = pslot->amotion[pslot->iMotionHead];
    entry.tick = ft.tickUnscaled;
    std::copy(pslot->avMotion, pslot->avMotion + 4, entry.avMotion);
    std::copy(pslot->avGyro, pslot->avGyro + 3, entry.avGyro);
    const int32_t contork = CurrentContork();
    for (int k = 0; k < pslot->cMotion; ++k) {
        const SMotionEntry &e = pslot->amotion[(pslot->iMotionHead + k) % kcMotionHistory];
        if (float(ft.tickUnscaled - e.tick) > kdtickMotionWindow)
            break;
        if (std::sqrt(e.avGyro[0] * e.avGyro[0] + e.avGyro[1] * e.avGyro[1] + e.avGyro[2] * e.avGyro[2]) >
            kMagShake)
            pslot->btns.grfDown.Set(kfbtnShake);
        float x = e.avMotion[0], y = e.avMotion[1];
        TurnByContork(contork, &x, &y);
        if (std::fabs(x) >= kSnapAt)
            pslot->btns.grfDown.Set(x <= 0.0f ? kfbtnSnapDown : kfbtnSnapUp);
    }
}

void ReadTrigger(SPadSlot *pslot, int32_t fbtn, float u, float dtUnscaled)
{
    float *pu = fbtn == kfbtnL2 ? &pslot->uL2 : &pslot->uR2;
    const bool fWasDown = pslot->btns.grfDownPrev.FIsSet(fbtn);
    if (FTriggerDown(u, *pu, fWasDown, dtUnscaled))
        pslot->btns.grfDown.Set(fbtn);
    *pu = u;
}

void SetTouchBits(SPadSlot *pslot)
{
    if (pslot->cTouch >= 1)
        pslot->btns.grfDown.Set(kfbtnTouch);
    if (pslot->cTouch >= 2)
        pslot->btns.grfDown.Set(kfbtnTouchPair);
}

void ReadGamepad(SPadSlot *pslot, qv::IQvInput *pinput, const SFrameTicks &ft)
{
    const int32_t player = pslot->playerPlatform;
    if (!pinput->FIsConnected(player)) {
        pslot->uL2 = pslot->uR2 = 0.0f;
        EmptyMotionHistory(pslot);
        SampleSticks(pslot, kbStickCentre, kbStickCentre, kbStickCentre, kbStickCentre, ft);
        return;
    }
    for (const SPadButtonRead &read : s_apadread) {
        if (read.fbtn == kfbtnL2 || read.fbtn == kfbtnR2)
            ReadTrigger(pslot, read.fbtn, pinput->AxisValue(read.code, player), ft.dtUnscaled);
        else if (pinput->ButtonState(read.code, player) & kButtonStateDown)
            pslot->btns.grfDown.Set(read.fbtn);
    }
    SetTouchBits(pslot);
    UpdateMotionHistory(pslot, ft);
    SampleSticks(pslot, BStickX(pinput->AxisValue(602, player)), BStickY(pinput->AxisValue(603, player)),
                 BStickX(pinput->AxisValue(604, player)), BStickY(pinput->AxisValue(605, player)), ft);
}

void ReadSteamInput(SPadSlot *pslot, qv::IQvInput *pinput, const SFrameTicks &ft)
{
    qv::Input::QvGamepad *ppad = pinput->PDeviceOfPlayer(pslot->playerPlatform);
    for (const SSteamDigitalAction &sa : g_asteamaction) {
        if (sa.fbtn == kfbtnL2 || sa.fbtn == kfbtnR2) {
            float av[4];
            GetSteamAnalogAction(av, ppad, sa.pszName);
            float *pu = sa.fbtn == kfbtnL2 ? &pslot->uL2 : &pslot->uR2;
            const float uPrev = *pu;
            *pu = 0.0f;
            if (FTriggerDown(av[0], uPrev, pslot->btns.grfDownPrev.FIsSet(sa.fbtn), ft.dtUnscaled)) {
                pslot->btns.grfDown.Set(sa.fbtn);
                *pu = av[0];
            }
        } else if (FActionDown(sa.paction)) {
            pslot->btns.grfDown.Set(sa.fbtn);
        }
    }
    SetTouchBits(pslot);
    UpdateMotionHistory(pslot, ft);
    float avL[4], avR[4];
    GetSteamAnalogAction(avL, ppad, kszSteamStickLeft);
    GetSteamAnalogAction(avR, ppad, kszSteamStickRight);
    SampleSticks(pslot, BStickX(avL[0]), BStickY(avL[1]), BStickX(avR[0]), BStickY(avR[1]), ft);
}

// Scales (x, y) to length 1 when longer.
void ClampToUnit(float *px, float *py)
{
    const float len = std::sqrt(*px * *px + *py * *py);
    if (len > 1.0f) {
        *px /= len;
        *py /= len;
    }
}

void ReadKeyboardMouse(SPadSlot *pslot, qv::IQvInput *pinput, const SFrameTicks &ft)
{
    for (const SKeyAction &ka : g_akeyaction)
        if (FActionDown(ka.paction))
            pslot->btns.grfDown.Set(ka.fbtn);
    const SBitSet128 &grfDown = pslot->btns.grfDown;
    pslot->uL2 = grfDown.FIsSet(kfbtnL2) ? 1.0f : 0.0f;
    pslot->uR2 = grfDown.FIsSet(kfbtnR2) ? 1.0f : 0.0f;
    const int32_t player = pslot->playerPlatform;
    pslot->xMouse = pinput->AxisValue(500, player);
    pslot->yMouse = pinput->AxisValue(501, player);
    pslot->dxMouseRaw = pinput->AxisValue(506, player);
    pslot->dyMouseRaw = pinput->AxisValue(507, player);
    // Movement keys: forwards 24, backwards 25, left 26, right 27.
    float xL = float(grfDown.FIsSet(27)) - float(grfDown.FIsSet(26));
    float yL = float(grfDown.FIsSet(24)) - float(grfDown.FIsSet(25));
    ClampToUnit(&xL, &yL);
    float xR = pslot->dxMouseRaw, yR = -pslot->dyMouseRaw;
    ClampToUnit(&xR, &yR);
    SampleSticks(pslot, BOffCentre(BStickX(xL), xL, false), BOffCentre(BStickY(yL), yL, true),
                 BOffCentre(BStickX(xR), xR, false), BOffCentre(BStickY(yR), yR, true), ft);
}

void BeginSlot(SPadSlot *pslot, qv::IQvInput *pinput)
{
    const int32_t player = pslot->playerPlatform;
    pslot->fConnected = player >= 0 && pinput->FIsConnected(player);
    if (pslot->fStickReset) {
        ResetStick(&pslot->stickLeft);
        ResetStick(&pslot->stickRight);
    }
    pslot->cTouch = 0;
    std::fill(std::begin(pslot->avGyro), std::end(pslot->avGyro), 0.0f);
    std::fill(std::begin(pslot->avMotion), std::end(pslot->avMotion), 0.0f);
    qv::Input::QvGamepad *ppad = player >= 0 ? pinput->PDeviceOfPlayer(player) : nullptr;
    if (ppad && ppad->kind == qv::Input::kPadSteamInput) {
        if (FIsSteamActionBound(ppad, kszSteamTouchPad)) {
            float av[4];
            GetSteamAnalogAction(av, ppad, kszSteamTouchPad);
            if (av[0] != 0.0f || av[1] != 0.0f || FIsSteamDigitalActionDown(ppad, kszSteamCustom)) {
                pslot->axyTouch[0][0] = av[0];
                pslot->axyTouch[0][1] = av[1];
                pslot->cTouch = 1;
            }
        }
        GetSteamAnalogAction(pslot->avGyro, ppad, kszSteamGyro);
    } else if (ppad) {
        qv::Input::TouchState touch = {};
        if (ppad->GetTouchState(&touch)) {
            pslot->touchmapX.inMax = float(touch.width);
            pslot->touchmapY.inMax = float(touch.height);
            pslot->cTouch = int32_t(std::min<uint32_t>(touch.count, kcTouchPoint));
            for (int i = 0; i < pslot->cTouch; ++i) {
                pslot->axyTouch[i][0] = MapTouch(float(touch.touches[i].x), pslot->touchmapX);
                pslot->axyTouch[i][1] = MapTouch(float(touch.touches[i].y), pslot->touchmapY);
            }
        }
        qv::Input::MotionState motion = {};
        if (ppad->GetMotionState(&motion)) {
            // Acceleration x, z, y, then angular velocity x, z, y.
            pslot->avMotion[0] = motion.v[0];
            pslot->avMotion[1] = motion.v[2];
            pslot->avMotion[2] = motion.v[1];
            pslot->avGyro[0] = motion.v[3];
            pslot->avGyro[1] = motion.v[5];
            pslot->avGyro[2] = motion.v[4];
        }
    }
    pslot->fStickReset = 0;
}

void UpdateLightBar(SPadSlot *pslot, qv::IQvInput *pinput, bool fPadChanged)
{
    const int32_t player = pslot->playerPlatform;
    if (player < 0) {
        pslot->rgbaLightBarSent = g_rgbaLightBarNoPad;
        return;
    }
    uint32_t rgba = 0;
    const int32_t capkLightBar = CapkFromAbscapkCurrentLayout(ABSCAPK_LightBar);
    for (int i = 0; i < pslot->joys.Count(); ++i) {
        const CJoy *pjoy = static_cast<const CJoy *>(pslot->joys.PJoy(i));
        if ((pjoy->setCapture.req.grfAbscapk & (uint64_t{1} << ABSCAPK_LightBar)) &&
            (pjoy->setCapture.grfCapkGranted & (1u << capkLightBar))) {
            rgba = pjoy->m_rgbaLightBar;
            break;
        }
    }
    const bool fChanged = rgba != pslot->rgbaLightBarSent;
    pslot->rgbaLightBarSent = rgba;
    if (!pinput->FIsOnGamepad(player) || !(fChanged || fPadChanged))
        return;
    const int32_t device = pinput->DeviceSlotOfPlayer(player);
    if (rgba >> 24)
        pinput->SetLightBar(device, uint8_t(rgba), uint8_t(rgba >> 8), uint8_t(rgba >> 16));
    else
        pinput->ResetLightBar(device);
}

constexpr int32_t kbtnkActivateTouchPadEmulation = 52;
constexpr int32_t kfbtnL3 = 14;
constexpr int32_t kfbtnR3 = 15;
constexpr float kTouchEdge = 0.9f;
constexpr float kTouchCentre = 0.1f;

// A stick stands in for the touch pad: the right one with R3 as its click, the left one with L3
// while the sticks are swapped.
void EmulateTouchPad(SPadSlot *pslot)
{
    if (!g_inputmode.fTouchPadEmulation) {
        pslot->fTouchEmulationLatch = 0;
        return;
    }
    const bool fLeft = CapkFromAbscapkCurrentLayout(ABSCAPK_CameraStick) == CAPK_LeftStick;
    SStick *pstick = fLeft ? &pslot->stickLeft : &pslot->stickRight;
    float *px = fLeft ? &pslot->xLeft : &pslot->xRight;
    float *py = fLeft ? &pslot->yLeft : &pslot->yRight;
    const int32_t fbtnClick = fLeft ? kfbtnL3 : kfbtnR3;
    const float ax = std::fabs(*px), ay = std::fabs(*py);
    if (!pslot->fTouchEmulationLatch) {
        pslot->btns.grfDown.Set(kfbtnTouch);
        if (pslot->cTouch < kcTouchPoint) {
            pslot->axyTouch[pslot->cTouch][0] = *px;
            pslot->axyTouch[pslot->cTouch][1] = *py;
            ++pslot->cTouch;
        }
        if (ax >= kTouchEdge || ay >= kTouchEdge)
            pslot->fTouchEmulationLatch = 1;
    } else if (ax <= kTouchCentre && ay <= kTouchCentre) {
        pslot->fTouchEmulationLatch = 0;
    }
    *px = *py = 0.0f;
    ResetStick(pstick);
    if (pslot->btns.grfDown.FIsSet(fbtnClick)) {
        pslot->btns.grfDown.Set(kfbtnPhotoModeKeyboard);
        pslot->btns.grfDown.Clear(fbtnClick);
        pslot->btns.grfDown.Clear(MapBtnkToBit(kbtnkActivateTouchPadEmulation));
        g_inputmode.fTouchPadEmulation = false;
    }
}

void UpdateSlot(SPadSlot *pslot, qv::IQvInput *pinput, const SFrameTicks &ft)
{
    const int32_t player = pslot->playerPlatform;
    const bool fConnectedBefore = player >= 0 && pslot->fConnected;
    BeginSlot(pslot, pinput);
    pslot->btns.BeginRead();
    bool fPadChanged = false;
    if (player >= 0) {
        fPadChanged = pinput->FActiveKindChanged(player) || pinput->FPadKindChanged(player);
        if (pinput->FPadKindChanged(player)) {
            // Another device: nothing the old one moved carries over.
            pslot->dxMouseRaw = pslot->dyMouseRaw = 0.0f;
            std::fill(std::begin(pslot->avGyro), std::end(pslot->avGyro), 0.0f);
            std::fill(std::begin(pslot->avMotion), std::end(pslot->avMotion), 0.0f);
            EmptyMotionHistory(pslot);
        }
        if (pinput->FIsOnGamepad(player) && pinput->DeviceKind(player) == qv::Input::kPadSteamInput)
            ReadSteamInput(pslot, pinput, ft);
        else if (pinput->FIsOnGamepad(player))
            ReadGamepad(pslot, pinput, ft);
        else
            ReadKeyboardMouse(pslot, pinput, ft);
    } else {
        EmptyMotionHistory(pslot);
    }
    if (fConnectedBefore)
        EmulateTouchPad(pslot);
    pslot->btns.ApplyEdges(ft.tickGame, ft.tickUnscaled);
    MixRumbles(pslot, player >= 0 && pinput->FIsOnGamepad(player));
    UpdateLightBar(pslot, pinput, fPadChanged);
    UpdateTriggerFeedback(pslot);
}

bool FUserListed(int32_t userId)
{
    for (int32_t id : *PLocalUserIds())
        if (id == userId)
            return true;
    return false;
}

void GiveBackPlayerIndex(int32_t index)
{
    SFreePlayerIndices &free = g_freeplayerindices;
    if (free.c >= kcPlatformPlayerIndex)
        return;
    // Kept descending: the lowest index stays last.
    int i = free.c;
    while (i > 0 && free.aindex[i - 1] < index) {
        free.aindex[i] = free.aindex[i - 1];
        --i;
    }
    free.aindex[i] = index;
    ++free.c;
}

void AssignUsers(CUserManager *pusermgr)
{
    const int32_t userIdMain = GetMainUserId();
    for (SPadSlot &slot : pusermgr->m_apadslot) {
        if (slot.playerPlatform < 0 || FUserListed(slot.userId))
            continue;
        if (slot.userId == MainPadUserId())
            NotifyMainPadChanged(-1);
        GiveBackPlayerIndex(slot.playerPlatform);
        slot.playerPlatform = -1;
        slot.userId = -1;
        SetDefaultTouchMaps(&slot);
        ResetPadSlot(&slot);
        while (slot.joys.Count() > 0)
            CJoy::SetPlayer(pusermgr, static_cast<CJoy *>(slot.joys.PJoy(0)), -1);
    }
    for (int32_t userId : *PLocalUserIds()) {
        bool fHasSlot = false;
        for (const SPadSlot &slot : pusermgr->m_apadslot)
            fHasSlot = fHasSlot || (slot.playerPlatform >= 0 && slot.userId == userId);
        if (fHasSlot)
            continue;
        SPadSlot *pslot = nullptr;
        for (SPadSlot &slot : pusermgr->m_apadslot)
            if (!pslot && slot.playerPlatform < 0)
                pslot = &slot;
        if (!pslot || g_freeplayerindices.c == 0)
            continue;
        pslot->playerPlatform = g_freeplayerindices.aindex[--g_freeplayerindices.c];
        pslot->userId = userId;
        if (userId == userIdMain)
            NotifyMainPadChanged(userId);
        SetDefaultTouchMaps(pslot);
    }
    for (int i = pusermgr->m_apjoyUnassigned.C() - 1; i >= 0; --i) {
        CJoy *pjoy = pusermgr->m_apjoyUnassigned[i];
        for (int iSlot = 0; iSlot < kcPadSlot; ++iSlot) {
            const SPadSlot &slot = pusermgr->m_apadslot[iSlot];
            if (slot.playerPlatform >= 0 && pjoy->UserId() >= 0 && slot.userId == pjoy->UserId()) {
                CJoy::SetPlayer(pusermgr, pjoy, iSlot);
                break;
            }
        }
    }
}

bool FAnyConnected(const CUserManager *pusermgr)
{
    for (const SPadSlot &slot : pusermgr->m_apadslot)
        if (slot.playerPlatform >= 0 && slot.fConnected)
            return true;
    return false;
}

void UpdateHapticsOutput(CUserManager *pusermgr, qv::IQvInput *pinput, int32_t player, const SFrameTicks &ft)
{
    const int32_t family = GetControllerFamily();
    qv::Input::QvGamepad *ppad = pinput->PDeviceOfPlayer(player);
    const bool fWanted = (family == IPDK_Jolticor || family == IPDK_Hapticor) &&
                         !g_inputmode.fLastGamepadSteamInput && !g_inputmode.fMainPadWireless && ppad &&
                         ppad->GetAudioDevices(nullptr);
    const int32_t device = fWanted ? pinput->DeviceSlotOfPlayer(player) : -1;
    if (device != pusermgr->m_playerHapticsOutput &&
        (pusermgr->m_tickHapticsRetry == TICK_NEVER || ft.tickUnscaled >= pusermgr->m_tickHapticsRetry)) {
        if (pusermgr->m_playerHapticsOutput >= 0)
            RemoveHapticsOutput();
        pusermgr->m_playerHapticsOutput = device;
        if (fWanted) {
            AddHapticsOutput(device);
            g_inputmode.fHapticsOutputActive = true;
        }
        pusermgr->m_tickHapticsRetry = ft.tickUnscaled + kdtickHapticsRetry;
    }
    if (!fWanted)
        g_inputmode.fHapticsOutputActive = false;
}

void UpdateIdle(CUserManager *pusermgr)
{
    bool fActivity = false;
    for (const SPadSlot &slot : pusermgr->m_apadslot) {
        const uint64_t *aqwDown = slot.btns.grfDown.aqw;
        fActivity = fActivity || (aqwDown[0] & g_fbtnmaskPadActivity.aqw[0]) ||
                    (aqwDown[1] & g_fbtnmaskPadActivity.aqw[1]) || slot.magLeft > 0.0f ||
                    slot.magRight > 0.0f;
    }
    if (fActivity)
        pusermgr->SetIdleState(kIdleActive);
    else if (pusermgr->m_idleState == kIdleActive)
        pusermgr->SetIdleState(kIdleIdle);
    else if (pusermgr->m_idleState == kIdleIdle && pusermgr->IdleSeconds() >= kdtLongIdleAfter &&
             g_gametextlanguage.m_idtable.m_mode != kIdModeNoLongIdle)
        pusermgr->SetIdleState(kIdleLongIdle);
}

} // namespace

void UpdateControllers(CUserManager *pusermgr)
{
    pusermgr->m_bOverlay = 0;
    qv::IQvInput *pinput = qv::GetInput();
    if (!pinput)
        return;
    const SFrameTicks ft = FrameTicks();
    const bool fAnyConnectedBefore = FAnyConnected(pusermgr);
    ApplyStickResponseOption();
    AssignUsers(pusermgr);
    for (SPadSlot &slot : pusermgr->m_apadslot)
        UpdateSlot(&slot, pinput, ft);

    const int32_t player = pinput->MainPlayer();
    g_fKeyboardActive = pinput->FIsOnKeyboardMouse(player);
    g_inputmode.fOnGamepad = pinput->FIsOnGamepad(player);
    g_inputmode.fSteamInputActive =
        g_inputmode.fOnGamepad && pinput->DeviceKind(player) == qv::Input::kPadSteamInput;
    g_inputmode.fControllersChanged =
        pinput->FActiveKindChanged(player) || pinput->FPadKindChanged(player) || pusermgr->m_fChangeRequested;
    pusermgr->m_fChangeRequested = false;
    if (g_inputmode.fOnGamepad) {
        g_inputmode.fLastGamepadSteamInput = g_inputmode.fSteamInputActive;
        g_inputmode.ipdkLastController = GetMainControllerKind();
        g_inputmode.fMainPadHasTouchPad = FMainPadHasTouchPad();
    }
    // The platform does not tell a wireless pad apart yet.
    g_inputmode.fMainPadWireless = false;
    UpdateHapticsOutput(pusermgr, pinput, player, ft);

    if (pusermgr->m_tickVibrationRefresh != TICK_NEVER &&
        ft.tickUnscaled >= pusermgr->m_tickVibrationRefresh) {
        constexpr float kVolumeDefault = 1.0f;
        float volume = kVolumeDefault;
        if (qv::IQvSettings *psettings = qv::GetSettings())
            psettings->GetFloatOrDefault("ControllerSoundVolume", qv::kSectionRoot, &volume, &kVolumeDefault);
        pinput->SetVibrationStrength(volume);
        pusermgr->m_tickVibrationRefresh = TICK_NEVER;
    }

    if (g_inputmode.fControllersChanged) {
        pusermgr->ResetPads(true);
        FireSignalNoArgs(&g_signalhub, ksignalControllersChanged);
    } else if (CurrentBtnmapk() != pusermgr->m_btnmapkArbitrated ||
               CurrentContork() != pusermgr->m_contorkArbitrated) {
        // The grants follow a change of layout or orientation from any source.
        pusermgr->ArbitrateAll();
    }
    // The pause logic reads this: every pad gone, or the window without the focus or under the overlay.
    qv::IQvApp *papp = qv::GetApp();
    g_inputmode.fInputFocusLost =
        (fAnyConnectedBefore && !FAnyConnected(pusermgr)) || (papp && papp->FInputBlocked());
    UpdateIdle(pusermgr);
}
