#pragma once

#include <cstdint>

// The shapes of the game-pad library that the platform loads at run time. The library is not
// on this host: the modules stand-in has no file of these names by default, so the platform
// takes its fallback path. Tests install a fake image under one of the names (in the modules
// stand-in's system folder) whose entry points have the signatures below.
namespace xinput {

constexpr char kszLibraryPrimary[] = "xinput1_4.dll";
constexpr char kszLibraryFallback[] = "xinput9_1_0.dll";
constexpr char kszGetState[] = "XInputGetState";
constexpr char kszSetState[] = "XInputSetState";
constexpr char kszGetCapabilities[] = "XInputGetCapabilities";

constexpr uint32_t kErrorSuccess = 0;
constexpr uint32_t kErrorDeviceNotConnected = 1167;

struct SGamepad
{
    uint16_t buttons;
    uint8_t leftTrigger;  // 0-255
    uint8_t rightTrigger; // 0-255
    int16_t thumbLX;
    int16_t thumbLY; // positive up
    int16_t thumbRX;
    int16_t thumbRY;
};

struct SState
{
    uint32_t packetNumber; // changes whenever the pad's state changes
    SGamepad gamepad;
};

struct SVibration
{
    uint16_t leftMotorSpeed;
    uint16_t rightMotorSpeed;
};

struct SCapabilities
{
    uint8_t type;
    uint8_t subType;
    uint16_t flags;
    SGamepad gamepad;
    SVibration vibration;
};

using PfnGetState = uint32_t (*)(uint32_t userIndex, SState *pState);
using PfnSetState = uint32_t (*)(uint32_t userIndex, SVibration *pVibration);
using PfnGetCapabilities = uint32_t (*)(uint32_t userIndex, uint32_t flags, SCapabilities *pCaps);

} // namespace xinput
