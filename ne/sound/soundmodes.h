#pragma once

#include <cstdint>

// Counted sound modes 0..11: the active mode is the highest one held, 0 when none is. Main thread.
constexpr int kcSoundMode = 12;

void AcquireSoundMode(int mode);
// Lowers the mode's count when positive.
void ReleaseSoundMode(int mode);
int32_t CSoundModeHolds(int mode);
int32_t ActiveSoundMode();
