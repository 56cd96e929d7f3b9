#pragma once

#include <memory>

// The back-end of Xbox-style pads read through the system's game-pad library, loaded at run
// time. Four pads, user indices 0-3; they stand back while the gaming-input back-end sees an
// Xbox pad, so that one physical pad is not read twice. Game thread only.
namespace qv::Input {

class QvGamepad;

// Written by the input service on every poll: true while no gaming-input Xbox pad is connected.
extern bool g_xinputEnabled;

// Loads the library and its three entry points; false when any is missing.
bool LoadXInput();
std::unique_ptr<QvGamepad> NewXInputGamepad();

} // namespace qv::Input
