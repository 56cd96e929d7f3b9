#include "ne/input/btnkmap.h"

#include "extern/qvapp/Src/qvgamepad.h"
#include "extern/qvapp/Src/qvinput.h"
#include "extern/qvapp/Src/qvservices.h"
#include "ne/input/actiontables.h"
#include "ne/input/steaminput.h"
#include "ne/input/stick.h"
#include "ne/input/usermgr.h"
#include "ne/profile/playerprofile.h"

bool (*g_pfnFHeroAiming)() = nullptr;

namespace {

struct SBtnkRow
{
    uint8_t afbtn[kcBtnmapk];
    bool fRotates;
};

constexpr SBtnkRow s_abtnkrow[kcBtnk] = {
#define BTNK(btnk, Name, c0, c1, c2, c3, c4, c5, fRotates) {{c0, c1, c2, c3, c4, c5}, fRotates != 0},
#include "ne/input/data/btnktable.inc"
#undef BTNK
};

// Orientation turns of the d-pad (1..4) and face buttons (5..8), indexed by fbtn - 1.
constexpr uint8_t s_aafbtnTurn[4][8] = {
    {1, 2, 3, 4, 5, 6, 7, 8}, // Default
    {4, 3, 1, 2, 8, 7, 5, 6}, // Left
    {3, 4, 2, 1, 7, 8, 6, 5}, // Right
    {2, 1, 4, 3, 6, 5, 8, 7}, // UpsideDown
};

// The d-pad turned back for display, indexed by fbtn - 1 then orientation.
constexpr uint8_t s_aafbtnDpadShown[4][4] = {
    {1, 3, 4, 2}, // PadUp
    {2, 4, 3, 1}, // PadDown
    {3, 2, 1, 4}, // PadLeft
    {4, 1, 2, 3}, // PadRight
};

struct SAnalogRow
{
    int8_t capkFixed; // -1 none
    int8_t capkStick; // -1 none
    bool fSwappable;
};

constexpr SAnalogRow s_aanalogrow[kcAbscapk] = {
    {-1, CAPK_LeftStick, true},   {-1, CAPK_RightStick, true},  {-1, CAPK_LeftStick, false},
    {-1, CAPK_RightStick, false}, {CAPK_TouchPad, -1, false},   {CAPK_Gyro, -1, false},
    {CAPK_LightBar, -1, false},   {CAPK_Rumble, -1, false},     {CAPK_Mouse, -1, false},
    {CAPK_LeftStick, -1, false},  {CAPK_RightStick, -1, false},
};

bool FSticksSwapped(int32_t btnmapk)
{
    return btnmapk == BTNMAPK_SwappedLeftRight || btnmapk == BTNMAPK_SouthpawAttacksOnTriggers;
}

// The raw pad kinds' physical buttons, in kind order from kbtnkPadFirst.
constexpr int32_t s_afbtnPad[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 21, 22, 23};

qv::Input::QvGamepad *PMainPad()
{
    qv::IQvInput *pinput = qv::GetInput();
    return pinput ? pinput->PDeviceOfPlayer(pinput->MainPlayer()) : nullptr;
}

int32_t MainDeviceKind()
{
    qv::IQvInput *pinput = qv::GetInput();
    return pinput ? pinput->DeviceKind(pinput->MainPlayer()) : -1;
}

int32_t CellOf(int32_t btnk, int32_t btnmapk)
{
    int32_t fbtn = s_abtnkrow[btnk].afbtn[btnmapk];
    // Without a touch pad the photo mode takes its keyboard action's bit.
    if (btnk == kbtnkPhotoMode && btnmapk != BTNMAPK_MouseAndKeyboard && !g_inputmode.fMainPadHasTouchPad)
        fbtn = kfbtnPhotoModeKeyboard;
    return fbtn;
}

bool FBtnkValid(int32_t btnk)
{
    return btnk >= 0 && btnk < kcBtnk;
}

// The Steam Input action set a kind's origin is looked up in; empty for none.
const char *PszSteamSetOfBtnk(int32_t btnk)
{
    if ((btnk >= 38 && btnk <= 47) || btnk >= 142)
        return "";
    if (btnk == 50 || btnk == 51 || (btnk >= 62 && btnk <= 87) || btnk == 92 || btnk == 93 ||
        (btnk >= 100 && btnk <= 107))
        return kszSetMenus;
    return kszSetInGame;
}

// Origin codes 400..413 of kind 1, as physical buttons.
constexpr int32_t s_afbtnOfButtonOrigin[14] = {1, 2, 3, 4, 13, 18, 14, 15, 9, 11, 6, 8, 7, 5};

} // namespace

int32_t CurrentBtnmapk()
{
    if (g_fKeyboardActive)
        return BTNMAPK_MouseAndKeyboard;
    if (g_inputmode.fSteamInputActive)
        return BTNMAPK_SteamInput;
    return g_gamestate.GetButtonLayout();
}

int32_t CurrentContork()
{
    if (g_fKeyboardActive || g_inputmode.fSteamInputActive)
        return CONTORK_Default;
    return g_gamestate.GetButtonLayoutVariant();
}

int32_t CurrentStusk()
{
    if (g_fKeyboardActive || g_inputmode.fSteamInputActive)
        return STUSK_Default;
    return g_gamestate.GetPadOption(PADOPTK_StickOption);
}

int32_t MapBtnkToBitFor(int32_t btnk, int32_t btnmapk, int32_t contork)
{
    if (!FBtnkValid(btnk) || btnmapk < 0 || btnmapk >= kcBtnmapk)
        return kfbtnNone;
    const int32_t fbtn = CellOf(btnk, btnmapk);
    if (!s_abtnkrow[btnk].fRotates || fbtn == 0 || fbtn > 8 || contork < 0 || contork > 3)
        return fbtn;
    return s_aafbtnTurn[contork][fbtn - 1];
}

int32_t MapBtnkToBit(int32_t btnk)
{
    return MapBtnkToBitFor(btnk, CurrentBtnmapk(), CurrentContork());
}

int32_t MapBtnkToButton(int32_t btnk, int32_t btnmapk, int32_t contork)
{
    if (btnmapk == -1)
        btnmapk = CurrentBtnmapk();
    if (contork == -1)
        contork = CurrentContork();
    if (btnmapk == BTNMAPK_SteamInput)
        return SteamInputButtonFromBtnk(btnk);
    const int32_t fbtn = MapBtnkToBitFor(btnk, btnmapk, contork);
    if (fbtn < 1 || fbtn > 4 || contork < 0 || contork > 3)
        return fbtn;
    return s_aafbtnDpadShown[fbtn - 1][contork];
}

int32_t SteamInputButtonFromBtnk(int32_t btnk)
{
    const int32_t fbtnA = FBtnkValid(btnk) ? CellOf(btnk, BTNMAPK_SteamInput) : 0;
    const SSteamDigitalAction *paction = nullptr;
    for (const SSteamDigitalAction &sa : g_asteamaction)
        if (sa.fbtn == fbtnA)
            paction = &sa;
    if (!paction || MainDeviceKind() != qv::Input::kPadSteamInput)
        return kfbtnNone;
    SSteamActionOrigin origin = {};
    if (!GetSteamActionOrigin(&origin, PMainPad(), paction->pszName, PszSteamSetOfBtnk(btnk)))
        return kfbtnNone;
    if (origin.kind == 1 && origin.code >= 400 && origin.code <= 413)
        return s_afbtnOfButtonOrigin[origin.code - 400];
    if (origin.kind == 2 && origin.code == 600)
        return kfbtnL2;
    if (origin.kind == 2 && origin.code == 601)
        return kfbtnR2;
    return kfbtnNone;
}

int32_t CapkFromAbscapk(int32_t abscapk, int32_t btnmapk)
{
    if (abscapk < 0 || abscapk >= kcAbscapk)
        return -1;
    if (abscapk == ABSCAPK_Gyro && !FMainPadHasGyro())
        return -1;
    const SAnalogRow &row = s_aanalogrow[abscapk];
    if (row.capkFixed >= 0)
        return row.capkFixed;
    int32_t capk = row.capkStick;
    if (row.fSwappable) {
        bool fSwap = FSticksSwapped(btnmapk);
        if (CurrentStusk() == STUSK_SwappedWhileAiming && g_pfnFHeroAiming && g_pfnFHeroAiming())
            fSwap = !fSwap;
        if (fSwap)
            capk = 1 - capk;
    }
    return capk;
}

int32_t CapkFromAbscapkCurrentLayout(int32_t abscapk)
{
    return CapkFromAbscapk(abscapk, CurrentBtnmapk());
}

int32_t CapkFromAbscapkSteamInput(int32_t abscapk)
{
    const int32_t capk = CapkFromAbscapkCurrentLayout(abscapk);
    if (!g_inputmode.fSteamInputActive)
        return capk;
    static constexpr const char *s_apszAction[4] = {kszSteamStickLeft, kszSteamStickRight, kszSteamTouchPad,
                                                    kszSteamGyro};
    if (capk < 0 || capk > 3)
        return capk;
    const char *pszSet = "";
    if (abscapk == 0 || abscapk == 1 || abscapk == 4 || abscapk == 5)
        pszSet = kszSetInGame;
    else if (abscapk == 2 || abscapk == 3)
        pszSet = kszSetMenus;
    SSteamActionOrigin origin = {};
    if (MainDeviceKind() != qv::Input::kPadSteamInput ||
        !GetSteamActionOrigin(&origin, PMainPad(), s_apszAction[capk], pszSet))
        return -1;
    // The platform's origin table names sticks only; a touch-pad or gyro origin reads as none.
    if (origin.kind == 2)
        return origin.code == 602 ? CAPK_LeftStick : origin.code == 604 ? CAPK_RightStick : -1;
    return -1;
}

SBitSet128 FbtnMaskFromBtnkMask(const uint64_t agrfBtnk[3])
{
    const int32_t btnmapk = CurrentBtnmapk();
    const int32_t contork = CurrentContork();
    SBitSet128 grf = {};
    for (int32_t btnk = 0; btnk < kcBtnk; ++btnk)
        if (agrfBtnk[btnk >> 6] & (uint64_t{1} << (btnk & 63)))
            grf.Set(MapBtnkToBitFor(btnk, btnmapk, contork));
    return grf;
}

uint32_t CapkMaskFromAbscapkMask(uint64_t grfAbscapk)
{
    const int32_t btnmapk = CurrentBtnmapk();
    uint32_t grf = 0;
    for (int32_t abscapk = 0; abscapk < 64; ++abscapk) {
        if (!(grfAbscapk & (uint64_t{1} << abscapk)))
            continue;
        const int32_t capk = CapkFromAbscapk(abscapk, btnmapk);
        if (capk >= 0)
            grf |= 1u << capk;
    }
    return grf;
}

bool PadBtnkFromBtnk(int32_t btnk, int32_t *pbtnkPad)
{
    const int32_t fbtn = MapBtnkToBit(btnk);
    for (int i = 0; i < int(std::size(s_afbtnPad)); ++i) {
        if (s_afbtnPad[i] == fbtn) {
            *pbtnkPad = kbtnkPadFirst + i;
            return true;
        }
    }
    return false;
}

bool FFaceButtonColor(int32_t fbtn, uint32_t *prgba)
{
    static constexpr uint32_t s_argba[4] = {0xffbdab00, 0xffc7884e, 0xffa886f2, 0xff6b3eef};
    if (fbtn < 5 || fbtn > 8)
        return false;
    *prgba = s_argba[fbtn - 5];
    return true;
}

int FIsBtnkOnRightHand(int32_t btnk)
{
    if (!FBtnkValid(btnk))
        return -1;
    const int32_t contork = CurrentContork();
    const int32_t fbtn = MapBtnkToBitFor(btnk, g_gamestate.GetButtonLayout(), contork);
    const bool fUpsideDown = contork == CONTORK_UpsideDown;
    switch (fbtn) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 9:
    case 10:
    case 14:
        return fUpsideDown ? 1 : 0;
    case 5:
    case 6:
    case 7:
    case 8:
    case 11:
    case 12:
    case 15:
        return fUpsideDown ? 0 : 1;
    default:
        return -1;
    }
}

int32_t GetMainControllerKind()
{
    if (g_fKeyboardActive)
        return IPDK_MouseAndKeyboard;
    const int32_t kind = MainDeviceKind();
    switch (kind) {
    case -1:
        return g_inputmode.ipdkLastController;
    case qv::Input::kPadJolticor:
    case qv::Input::kPadJolticorWgi:
        return IPDK_Jolticor;
    case qv::Input::kPadHapticor:
    case qv::Input::kPadHapticorWgi:
        return IPDK_Hapticor;
    case qv::Input::kPadXbox360Wgi:
        return IPDK_Xbox360;
    case qv::Input::kPadSteamInput:
        return IpdkFromSteamPadType(PMainPad());
    default:
        return IPDK_XboxOne;
    }
}

int32_t IpdkFromDeviceKind(int32_t ipdk)
{
    // The keyboard stands for the last pad seen; resolved once, never a second time.
    if (ipdk == IPDK_MouseAndKeyboard)
        ipdk = g_inputmode.ipdkLastController;
    if (ipdk >= 0 && ipdk < IPDK_MouseAndKeyboard)
        return ipdk;
    return IPDK_XboxOne;
}

int32_t GetControllerFamily()
{
    return IpdkFromDeviceKind(GetMainControllerKind());
}

int32_t GetLastControllerKind()
{
    return g_inputmode.ipdkLastController;
}

int32_t GetLastControllerFamily()
{
    return IpdkFromDeviceKind(g_inputmode.ipdkLastController);
}

namespace {

bool FMainPadHas(const char *pszSteamAction)
{
    if (!g_inputmode.fOnGamepad)
        return false;
    const int32_t kind = MainDeviceKind();
    if (kind == qv::Input::kPadJolticor || kind == qv::Input::kPadHapticor)
        return true;
    return kind == qv::Input::kPadSteamInput && FIsSteamActionBound(PMainPad(), pszSteamAction);
}

} // namespace

bool FMainPadHasTouchPad()
{
    return FMainPadHas(kszSteamTouchPad);
}

bool FMainPadHasGyro()
{
    return FMainPadHas(kszSteamGyro);
}
