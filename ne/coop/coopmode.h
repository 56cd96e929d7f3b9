#pragma once

#include <cstdint>

// What the co-op mode manager tells the rest of the game: whether the co-op mode runs, and the
// conditions that gate photo mode while it does. Main thread.
struct SCoopModeState
{
    bool fSagewind = false;  // the co-op mode is running
    bool fManager = false;   // the co-op mode manager exists
    bool fReady = false;     // its ready flag
    int32_t slotsState = -1; // CoopPlayerSlotsState's answer
    bool fCharactersSettled = true;
    int32_t acPending[2] = {}; // the two pending lists
    bool fPhotoModeAllowed = true;
};
extern SCoopModeState g_coopmode;

bool FIsSagewindMode();
// Over the player slots: 2 when any is in state 2, else 1 when any is in 1, else 0 when any is
// in 0, else -1.
int32_t CoopPlayerSlotsState();
bool FCoopCharactersSettled();
bool FCoopPhotoModeAllowed();
