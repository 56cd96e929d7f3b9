#pragma once

#include <cstdint>

namespace qv {
class QvAction;
}

// The keyboard, mouse and Steam Input actions that stand for physical buttons, registered with
// the platform's action service at start-up. Main thread only.

constexpr int kcKeyAction = 95;
constexpr int kcSteamDigitalAction = 16;
constexpr int kcSteamAnalogAction = 5;
constexpr int32_t kBindingNone = 1000;

struct SKeyAction
{
    const char *pszName;   // localisation key of the action's name
    qv::QvAction *paction; // filled at registration
    int32_t fbtn;          // 24..118
    int32_t abinding[2];   // default bindings; 1000 none
    bool fMenu;            // a menu action, else a game action
};

struct SSteamDigitalAction
{
    const char *pszName;
    qv::QvAction *paction; // filled at registration
    int32_t fbtn;
};

extern SKeyAction g_akeyaction[kcKeyAction];
extern SSteamDigitalAction g_asteamaction[kcSteamDigitalAction];
extern const char *const g_apszSteamAnalogAction[kcSteamAnalogAction];

constexpr char kszSteamStickLeft[] = "SteamInput_StickLeft";
constexpr char kszSteamStickRight[] = "SteamInput_StickRight";
constexpr char kszSteamTouchPad[] = "SteamInput_StickPadGyro_01";
constexpr char kszSteamGyro[] = "SteamInput_StickPadGyro_00";
constexpr char kszSteamCustom[] = "SteamInput_Custom_00";
constexpr char kszSetInGame[] = "Set_InGame";
constexpr char kszSetMenus[] = "Set_Menus";

// The platform action registered for each physical button, null when none; filled at
// registration.
extern qv::QvAction *g_apactionByFbtn[119];

// Down this frame: the action's binding flag 2.
bool FActionDown(const qv::QvAction *paction);

// Registers the actions and installs the rebinding callback; the saved bindings load next
// (LoadActionBindings).
void SetupSteamInputActions();
