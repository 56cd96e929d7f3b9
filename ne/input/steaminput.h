#pragma once

#include <cstdint>
#include <functional>

namespace qv::Input {
class QvGamepad;
}

// The engine's thin layer over the platform's Steam Input handler. Main thread.

// Where a Steam Input action is bound: code in the input service's numbering and its kind
// (0 none, 1 button, 2 axis), and two further values of the handler.
struct SSteamActionOrigin
{
    int32_t code;
    int32_t kind;
    int32_t a;
    int32_t b;
};

// The queries below answer false or zero for a pad that is not a Steam Input pad.
bool FIsSteamDigitalActionDown(qv::Input::QvGamepad *ppad, const char *pszAction);
bool FIsSteamActionBound(qv::Input::QvGamepad *ppad, const char *pszAction);
// An empty set name searches every set the handler knows.
bool GetSteamActionOrigin(SSteamActionOrigin *porigin, qv::Input::QvGamepad *ppad, const char *pszAction,
                          const char *pszSet);
// x and y of the named analog action in the first two components; all zero when inactive.
void GetSteamAnalogAction(float av[4], qv::Input::QvGamepad *ppad, const char *pszAction);
// The controller family (ipdk) of a Steam Input pad's type.
int32_t IpdkFromSteamPadType(qv::Input::QvGamepad *ppad);
// The binding panel for the main player's controller (handle 0 unless it is a Steam Input pad).
bool ShowSteamBindingPanel();
// The "Pad" listener, told after the handler activates an action set; replaces an earlier one.
void RegisterPadActionSetListener(std::function<void()> pfn);
