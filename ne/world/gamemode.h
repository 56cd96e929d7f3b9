#pragma once

#include <cstdint>

// The game mode the world runs in (0 story, 1 co-op, 2 New Game Plus; 255 none until the
// first warp applies one). Set by warps; main thread.
constexpr uint8_t kGamemodeCoop = 1;
extern uint8_t g_gamemodeCurrent;

// True while the co-op mode is the current game mode.
bool FIsSagewindMode();
