#pragma once

#include <cstdint>

// The game modes, as the world runs them and the profile's mode byte stores them; 255 is none.
constexpr uint8_t kGamemodeStory = 0;
constexpr uint8_t kGamemodeSagewind = 1; // the co-op mode
constexpr uint8_t kGamemodeNewGamePlus = 2;
constexpr uint8_t kGamemodeNone = 255;

// The game mode the world runs in: none until the first warp applies one. Set by warps; main
// thread.
extern uint8_t g_gamemodeCurrent;

// True while the co-op mode is the current game mode.
bool FIsSagewindMode();
// True while New Game Plus is the current game mode.
bool FIsNewGamePlusMode();
// The Nocturo film-mode setting of the profile, or 0 while the co-op mode runs.
uint8_t GetNocturoModeUnlessSagewind();
