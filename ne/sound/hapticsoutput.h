#pragma once

#include <cstdint>

// The sound engine's haptics output on a pad: at most one, for one input device. Main thread.

// Adds the output for a device index; replaces an earlier one.
void AddHapticsOutput(int32_t device);
void RemoveHapticsOutput();
// The device the output plays on, -1 without one.
int32_t HapticsOutputDevice();
// The main pad's user changed (-1: gone).
void NotifyMainPadChanged(int32_t userId);
int32_t MainPadUserId();
