#pragma once

#include <cstdint>
#include <string>

namespace qv {
class QvAction;
}

// The glue between the keyboard binding screen and the platform's action service. Main thread.

constexpr int32_t ksignalBindingConflict = 253;
// The layout of the structure that signal carries: {conflict found (bool), the names (string)}.
constexpr uint64_t khashBindingConflictLayout = 0x44b23910e732d209;

class CActionBindings
{
public:
    // Per frame.
    static void Update();
};

// The bindings of the current user.
void LoadActionBindings();
void SaveActionBindings();
// Applies the stored value of one binding slot (0, 1) of the button's action again, and saves.
void SetActionBinding(int32_t fbtn, int32_t iBinding);
// Captures the next key for one binding slot of the button's action; false when it cannot.
bool BeginRebindAction(int32_t fbtn, int32_t iBinding);
// The label of a binding of a keyboard game action (fbtn 24..83, slot 0 or 1); empty otherwise.
std::string ButtonLabelForAction(int32_t fbtn, int32_t iBinding);
// The platform action registered for the button, null when none.
qv::QvAction *ActionRecordOfFbtn(int32_t fbtn);
bool ShowBindingPanel();
// Tells the controller layer when Steam Input switches action sets.
void InstallSteamRebindCallback();
// The end of a capture: result 2 (cleared) saves; 3 (bound) saves and reports every other
// action bound to the same key with signal 253.
void OnActionRebound(qv::QvAction *paction, int32_t result, int32_t key);
