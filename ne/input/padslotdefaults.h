#pragma once

#include <cstdint>

// Start values of the user manager's pad slots. Main thread only.

inline constexpr int kcPlatformPlayerIndex = 20;

// Free platform player indices, kept in descending order: a slot takes the
// last (lowest) one and gives it back on release. Starts with 19, 18, ..., 0.
struct SFreePlayerIndices
{
    int32_t c;
    int32_t aindex[kcPlatformPlayerIndex];
};
extern SFreePlayerIndices g_freeplayerindices;

// Light bar colours: red in the low byte, then green, blue, alpha on top;
// alpha 0 means no colour. The default colour of a new controller object:
inline constexpr uint32_t g_rgbaLightBarDefault = 0xff000000;
// What a slot without a pad holds as the colour last sent: alpha 0, so the
// next pad gets its colour whatever it is.
inline constexpr uint32_t g_rgbaLightBarNoPad = 0x00563412;
