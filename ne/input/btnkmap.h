#pragma once

#include "ne/core/bitset128.h"

#include <cstdint>

// Button kinds and abstract analog inputs, and their mapping to the physical buttons and
// controls of the current layout, orientation and device. The mapping runs on every query,
// so a change of layout, orientation or device needs no cache flush. Main thread only.

constexpr int kcBtnk = 184;   // button kinds 0..183; -1 is "None"
constexpr int kcFbtn = 119;   // physical buttons 0..118
constexpr int kcCapk = 7;     // physical analog controls
constexpr int kcAbscapk = 11; // abstract analog inputs
constexpr int kcBtnmapk = 6;

constexpr int32_t kbtnkNone = -1;
constexpr int32_t kbtnkPhotoMode = 24;
constexpr int32_t kbtnkPadFirst = 163; // the raw "PadUp".."SnapDown" kinds

// Physical buttons the code names.
constexpr int32_t kfbtnNone = 0;
constexpr int32_t kfbtnL2 = 10;
constexpr int32_t kfbtnR2 = 12;
constexpr int32_t kfbtnTouch = 16;
constexpr int32_t kfbtnTouchPair = 17;
constexpr int32_t kfbtnPhotoModeKeyboard = 61;

// Layouts.
enum btnmapk : int32_t
{
    BTNMAPK_Default = 0,
    BTNMAPK_SwappedLeftRight = 1,
    BTNMAPK_AttacksOnTriggers = 2,
    BTNMAPK_SouthpawAttacksOnTriggers = 3,
    BTNMAPK_MouseAndKeyboard = 4,
    BTNMAPK_SteamInput = 5,
};

// Stick options.
enum stusk : int32_t
{
    STUSK_Default = 0,
    STUSK_SwappedWhileAiming = 1,
};

// Abstract analog inputs.
enum abscapk : int32_t
{
    ABSCAPK_MoveStick = 0,
    ABSCAPK_CameraStick = 1,
    ABSCAPK_MenuMoveStick = 2,
    ABSCAPK_MenuAltStick = 3,
    ABSCAPK_TouchPad = 4,
    ABSCAPK_Gyro = 5,
    ABSCAPK_LightBar = 6,
    ABSCAPK_Rumble = 7,
    ABSCAPK_Mouse = 8,
    ABSCAPK_LeftStick = 9,
    ABSCAPK_RightStick = 10,
};

// Physical analog controls; fcapk is their bit set.
enum capk : int32_t
{
    CAPK_LeftStick = 0,
    CAPK_RightStick = 1,
    CAPK_TouchPad = 2,
    CAPK_Gyro = 3,
    CAPK_LightBar = 4,
    CAPK_Rumble = 5,
    CAPK_Mouse = 6,
};

// Controller families.
enum ipdk : int32_t
{
    IPDK_Jolticor = 0,
    IPDK_Hapticor = 1,
    IPDK_XboxOne = 2,
    IPDK_Xbox360 = 3,
    IPDK_GenericGamepad = 4,
    IPDK_SteamDeck = 5,
    IPDK_MouseAndKeyboard = 6,
};

// The current layout, orientation and stick option after the keyboard and Steam Input
// overrides.
int32_t CurrentBtnmapk();
int32_t CurrentContork();
int32_t CurrentStusk();

// fbtn of a kind in a layout and orientation; btnk -1 and kinds outside the table give 0.
int32_t MapBtnkToBitFor(int32_t btnk, int32_t btnmapk, int32_t contork);
int32_t MapBtnkToBit(int32_t btnk);
// The button to show for a kind: -1 means the current layout or orientation.
int32_t MapBtnkToButton(int32_t btnk, int32_t btnmapk, int32_t contork);
int32_t SteamInputButtonFromBtnk(int32_t btnk);

int32_t CapkFromAbscapk(int32_t abscapk, int32_t btnmapk);
int32_t CapkFromAbscapkCurrentLayout(int32_t abscapk);
int32_t CapkFromAbscapkSteamInput(int32_t abscapk);

// agrfBtnk: 192 bits of button kinds (bit = btnk).
SBitSet128 FbtnMaskFromBtnkMask(const uint64_t agrfBtnk[3]);
uint32_t CapkMaskFromAbscapkMask(uint64_t grfAbscapk);

// The raw pad kind on the same physical button; false when the kind has no pad button.
bool PadBtnkFromBtnk(int32_t btnk, int32_t *pbtnkPad);
// Face button colours, alpha in the top byte, then blue, green, red.
bool FFaceButtonColor(int32_t fbtn, uint32_t *prgba);
// 1 on the right hand, 0 on the left, -1 for neither.
int FIsBtnkOnRightHand(int32_t btnk);

int32_t GetMainControllerKind();
int32_t GetControllerFamily();
int32_t GetLastControllerKind();
int32_t GetLastControllerFamily();
int32_t IpdkFromDeviceKind(int32_t ipdk);
bool FMainPadHasTouchPad();
bool FMainPadHasGyro();

// True when the hero's aim has not ended; set by the hero skill once it exists.
extern bool (*g_pfnFHeroAiming)();
