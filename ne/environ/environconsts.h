#pragma once

#include "ne/math/vec.h"

// Constants of environment rendering. Read-only, any thread.

inline constexpr SVec4 g_vecEnvironTuning = {0.0f, 0.2f, 0.2f, 0.2f};
inline constexpr SVec4 g_avecEnvironScatter[2] = {{0.00573918f, 0.01170246f, 0.02654768f, 0.02654768f},
                                                  {0.3319618f, 0.64f, 0.02803853f, 0.02803853f}};

// Skew and unskew factors of four-dimensional simplex noise:
// (sqrt(5) - 1) / 4 and (5 - sqrt(5)) / 20.
inline constexpr SVec4 g_vecSimplexSkew4 = {0.309017f, 0.309017f, 0.309017f, 0.309017f};
inline constexpr SVec4 g_vecSimplexUnskew4 = {0.1381966f, 0.1381966f, 0.1381966f, 0.1381966f};
