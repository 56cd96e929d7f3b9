#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The Steam Input action layer: the registry of action names, their handles, action sets on
// the connected controllers, the state of every action cached per controller once a frame,
// the physical controls bound to actions (mapped to the input service's codes for prompts),
// listeners told when bindings or sets change, and the menu cursor moved from an action on a
// thread of its own. Without Steam (no controller interface) every query answers false, 0 or
// nothing.
//
// Game thread, except the menu-cursor thread, which reads single 64-bit values and the cached
// analog state under the layer's lock.
namespace qv::Input {

class QvGamepad;

constexpr int32_t kSteamActionDigital = 0;
constexpr int32_t kSteamActionAnalog = 1;
constexpr int32_t kSteamActionUnavailable = 2;
constexpr uint32_t kSteamCursorExtraInfo = 64015; // marks the menu cursor's moves

// What an action origin is in the input service's code space.
struct OriginInfo
{
    int32_t code;   // 400-413 or 600-604
    int32_t kind;   // 0 none, 1 button, 2 axis
    int32_t family; // controller family
    int32_t extra;
};

// The registered actions, in registration order.
class SteamActionList
{
public:
    // Only while Steam Input runs.
    static void Register(const char *pszName, int32_t type);
    // Forgets every action, unbinds every slot and closes the Steam Input pads.
    static void Reset();
    // The digital state of the named action on that controller; false when anything is missing.
    static bool FDigitalActionDown(uint64_t controller, const char *pszName);
};

// From the input service.
bool InitSteamInput();
bool ShutdownSteamInput();
void SteamInputFrame();
std::unique_ptr<QvGamepad> NewSteamGamepad();

void ActivateSteamActionSet(const char *pszName);
uint64_t ActionSetHandle(const char *pszName);
bool HasNoPendingRegistration();
// A listener of the same name is replaced.
void AddPadListener(const std::string &name, std::function<void()> pfn);
void NotifyPadListeners();

bool DigitalActionState(uint64_t controller, uint64_t action);
// valid: the action is active; x and y are 0 otherwise.
bool AnalogActionState(uint64_t controller, uint64_t action, float *px, float *py);
bool AnalogActionStateByName(uint64_t controller, const char *pszName, float *px, float *py);

// The first physical control bound to the action, remapped; 0 when none.
int32_t FirstActionOrigin(uint64_t controller, const char *pszName);
int32_t FirstActionOriginInSet(uint64_t controller, const char *pszName, uint64_t actionSet);
bool HasActionOrigin(uint64_t controller, const char *pszName);
bool ActionOriginInfo(OriginInfo *pOut, uint64_t controller, const char *pszName);
bool ActionOriginInfoInSet(OriginInfo *pOut, uint64_t controller, const char *pszName, uint64_t actionSet);
bool OriginInfoFor(int32_t origin, OriginInfo *pOut);
int32_t SteamControllerFamily(uint64_t controller);
void StopMenuCursorMomentum();

// Connection and slot binding, for the Steam Input pads.
int RefreshConnectedControllers();
bool IsSteamControllerConnected(uint64_t controller);
uint64_t FindFreeSteamController();
void BindSteamController(uint64_t controller, int32_t slot);

} // namespace qv::Input
