#pragma once

#include <cstdint>

// The maker's pad library: finds the maker's two pad families among the HID devices, reads
// them on threads of its own and drives their light, rumble, trigger effects and audio.
// Entry points return 32-bit result codes (0 success, negative failure); every one of them
// may be called from any one thread at a time (the caller's), the library locks itself.

constexpr int32_t PAD_OK = 0;
constexpr int32_t PAD_ERR_INVALID_ARGUMENT = int32_t(0x80920001u);
constexpr int32_t PAD_ERR_INVALID_HANDLE = int32_t(0x80920003u);
constexpr int32_t PAD_ERR_USER_IN_USE = int32_t(0x80920004u);
constexpr int32_t PAD_ERR_NOT_STARTED = int32_t(0x80920005u);
constexpr int32_t PAD_ERR_COLOUR_TOO_DARK = int32_t(0x80920006u);
constexpr int32_t PAD_ERR_NOT_CONNECTED = int32_t(0x80920007u);
constexpr int32_t PAD_ERR_FATAL = int32_t(0x809200FFu);

// Bits of PadState::buttons.
constexpr uint32_t PAD_BTN_SHARE = 0x00000001;
constexpr uint32_t PAD_BTN_L3 = 0x00000002;
constexpr uint32_t PAD_BTN_R3 = 0x00000004;
constexpr uint32_t PAD_BTN_OPTIONS = 0x00000008;
constexpr uint32_t PAD_BTN_UP = 0x00000010;
constexpr uint32_t PAD_BTN_RIGHT = 0x00000020;
constexpr uint32_t PAD_BTN_DOWN = 0x00000040;
constexpr uint32_t PAD_BTN_LEFT = 0x00000080;
constexpr uint32_t PAD_BTN_L2 = 0x00000100;
constexpr uint32_t PAD_BTN_R2 = 0x00000200;
constexpr uint32_t PAD_BTN_L1 = 0x00000400;
constexpr uint32_t PAD_BTN_R1 = 0x00000800;
constexpr uint32_t PAD_BTN_TRIANGLE = 0x00001000;
constexpr uint32_t PAD_BTN_CIRCLE = 0x00002000;
constexpr uint32_t PAD_BTN_CROSS = 0x00004000;
constexpr uint32_t PAD_BTN_SQUARE = 0x00008000;
constexpr uint32_t PAD_BTN_HOME = 0x00010000;
constexpr uint32_t PAD_BTN_TOUCHPAD = 0x00100000;
constexpr uint32_t PAD_BTN_MIC_MUTE = 0x00200000;

struct PadLibStartParams
{
    void *(*pfnAlloc)(uint64_t cb); // null: malloc
    void (*pfnFree)(void *pv);      // null: free
    uint32_t bluetooth;             // 0 or 1: 1 lets pads that report in Bluetooth form be used
    uint8_t reserved[16];           // all zero
};

struct PadTouch
{
    uint16_t x; // 0-1919
    uint16_t y; // 0-1079
    uint8_t id; // 0-127
};

struct PadState
{
    uint32_t buttons;
    uint8_t leftX, leftY, rightX, rightY; // 0-255, centre 128
    uint8_t leftTrigger, rightTrigger;    // 0-255
    float orientation[4];                 // x, y, z, w
    float acceleration[3];                // g
    float angularVelocity[3];             // radians per second
    uint8_t touchCount;                   // 0-2
    PadTouch touches[2];
    uint8_t connected;
    uint64_t timestamp; // microseconds, of the newest sample
    uint8_t connectionCount;
};

struct PadDeviceInfo
{
    float touchDensity; // dots per millimetre
    uint16_t touchWidth, touchHeight;
    uint8_t leftDeadZone, rightDeadZone; // raw stick units
    uint8_t connectionType;
    uint8_t connectionCount;
    uint8_t connected;
    uint8_t reserved[7];
};

constexpr int kcbPadContainerText = 8192;

struct PadContainerId
{
    uint32_t size; // bytes of text, terminator included
    char16_t text[kcbPadContainerText / 2];
};

// One trigger's effect: mode 0-6 and its parameter bytes (see padtrigger.h).
struct PadTriggerParams
{
    uint32_t mode;
    uint8_t p[11];
};

constexpr uint8_t PAD_TRIGGER_LEFT = 1;
constexpr uint8_t PAD_TRIGGER_RIGHT = 2;

struct PadTriggerCommand
{
    uint8_t targets; // PAD_TRIGGER_LEFT | PAD_TRIGGER_RIGHT
    PadTriggerParams left;
    PadTriggerParams right;
};

int32_t PadLibStart(const PadLibStartParams *pParams);
int32_t PadOpen(int32_t userIndex, int32_t zero1, int32_t zero2, int32_t ignored);
int32_t PadGetDeviceInfo(int32_t handle, PadDeviceInfo *pInfo);
int32_t PadGetKind(int32_t handle, int32_t *pKind); // 0 none, 1 previous pad, 2 current pad
int32_t PadGetContainerId(int32_t handle, PadContainerId *pId);
int32_t PadGetState(int32_t handle, PadState *pState);
int32_t PadGetJackState(int32_t handle, uint8_t *pOut16); // first int32: 0 none, 1 headphones, 2 headset
int32_t PadHasAudio(int32_t handle);                      // 1, 0 or a result code
int32_t PadSetAudioRoute(int32_t handle, int32_t route);  // 0-4
int32_t PadSetVolumes(int32_t handle, const uint8_t *pLevels4); // speaker, headphones, -, mic; 255 keeps
int32_t PadSetRumbleMode(int32_t handle, int32_t mode);         // 1-3
int32_t PadSetRumbleStrength(int32_t handle, uint8_t level);    // 0-8
int32_t PadSetRumble(int32_t handle, const uint8_t *pMotors2);  // large, small
int32_t PadSetLightColour(int32_t handle, const uint8_t *pRgb);
int32_t PadResetLightColour(int32_t handle);
int32_t PadSetTriggerEffects(int32_t handle, const PadTriggerCommand *pCommand);
int32_t PadClose(int32_t handle);
void PadLibStop();
