#pragma once

#include "ne/math/vec.h"

// Constants of the game sound layer. Read-only, any thread.

inline constexpr SVec4 g_vecSoundHalf = {0.5f, 0.5f, 0.5f, 0.5f};

// Default attacker range pairs: pair 1 {below music level 1, from level 1},
// pair 2 {below level 2, from level 2}.
inline constexpr SVec4 g_vecAttackerRangePair1 = {3000.0f, 3500.0f, 3500.0f, 3500.0f};
inline constexpr SVec4 g_vecAttackerRangePair2 = {1000.0f, 1500.0f, 1500.0f, 1500.0f};
