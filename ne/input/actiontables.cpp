#include "ne/input/actiontables.h"

#include "extern/qvapp/Src/qvactions.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsteaminput.h"
#include "ne/input/actionbindings.h"

SKeyAction g_akeyaction[kcKeyAction] = {
#define KEYACTION(name, fbtn, b0, b1, fMenu) {name, nullptr, fbtn, {b0, b1}, fMenu != 0},
#include "ne/input/data/keyactions.inc"
#undef KEYACTION
};

SSteamDigitalAction g_asteamaction[kcSteamDigitalAction] = {
    {"SteamInput_PadUp", nullptr, 1},    {"SteamInput_PadDown", nullptr, 2},
    {"SteamInput_PadLeft", nullptr, 3},  {"SteamInput_PadRight", nullptr, 4},
    {"SteamInput_Triangle", nullptr, 5}, {"SteamInput_X", nullptr, 6},
    {"SteamInput_Square", nullptr, 7},   {"SteamInput_Circle", nullptr, 8},
    {"SteamInput_L1", nullptr, 9},       {"SteamInput_L2", nullptr, 10},
    {"SteamInput_R1", nullptr, 11},      {"SteamInput_R2", nullptr, 12},
    {"SteamInput_Options", nullptr, 13}, {"SteamInput_L3", nullptr, 14},
    {"SteamInput_R3", nullptr, 15},      {"SteamInput_TouchClick", nullptr, 18},
};

const char *const g_apszSteamAnalogAction[kcSteamAnalogAction] = {
    kszSteamStickLeft, kszSteamStickRight, kszSteamGyro, kszSteamTouchPad, kszSteamCustom,
};

qv::QvAction *g_apactionByFbtn[119] = {};

namespace {

constexpr int32_t kfbtnMax = 118;
constexpr int32_t kBindingNotRead = -1; // leaves a binding as it is
constexpr int32_t kplayerMain = 0;
constexpr int32_t kBindingFlagDown = 2;

int32_t DefaultBinding(int32_t binding)
{
    return binding >= 0 && binding < kBindingNone ? binding : kBindingNotRead;
}

} // namespace

bool FActionDown(const qv::QvAction *paction)
{
    return paction && paction->BindingFlag(kBindingFlagDown) != 0;
}

void SetupSteamInputActions()
{
    qv::IQvActions *pactions = qv::GetActions();
    if (!pactions)
        return;
    for (SKeyAction &ka : g_akeyaction) {
        if (!ka.pszName || ka.fbtn > kfbtnMax)
            continue;
        ka.paction = pactions->RegisterAction(ka.pszName, 0, true, ka.fMenu, DefaultBinding(ka.abinding[0]),
                                              DefaultBinding(ka.abinding[1]), kplayerMain);
        g_apactionByFbtn[ka.fbtn] = ka.paction;
    }
    for (const char *pszName : g_apszSteamAnalogAction)
        pactions->RegisterAction(pszName, qv::Input::kSteamActionAnalog, false, false, kBindingNotRead,
                                 kBindingNotRead, kplayerMain);
    for (SSteamDigitalAction &sa : g_asteamaction) {
        if (!sa.pszName || sa.fbtn > kfbtnMax)
            continue;
        const bool fAnalog = sa.fbtn == 10 || sa.fbtn == 12;
        sa.paction = pactions->RegisterAction(
            sa.pszName, fAnalog ? qv::Input::kSteamActionAnalog : qv::Input::kSteamActionDigital, false,
            false, kBindingNotRead, kBindingNotRead, kplayerMain);
        g_apactionByFbtn[sa.fbtn] = sa.paction;
    }
    InstallSteamRebindCallback();
}
