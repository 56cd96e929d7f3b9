#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The Steam Input action layer: named actions grouped in action sets, resolved and cached per
// controller once a frame, and the four Steam Input pads of the input service. Without Steam
// (no controller interface) every query answers false, 0 or nothing.
namespace qv::Input {

class QvGamepad;

// From the input service.
bool InitSteamInput();
bool ShutdownSteamInput();
void SteamInputFrame();
void NotifyPadListeners();
std::unique_ptr<QvGamepad> NewSteamGamepad();

// Listeners are told when bindings or action sets change; a listener of the same name is
// replaced.
void AddPadListener(const std::string &name, std::function<void()> pfn);
bool HasNoPendingRegistration();
void ActivateSteamActionSet(const char *pszName);

} // namespace qv::Input
