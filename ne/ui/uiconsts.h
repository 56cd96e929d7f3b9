#pragma once

#include "ne/math/vec.h"

// Constants of UI and text. Read-only, any thread.

inline constexpr SVec4 g_avecUiTuningA[2] = {{0.1f, 2.0f, 2.0f, 2.0f}, {1.0f, 2.0f, 2.0f, 2.0f}};
inline constexpr SVec4 g_avecUiTuningB[3] = {
    {1.0f, 1.0f, 1.0f, 1.0f}, {-1.0f, -2.0f, -2.0f, -2.0f}, {2.0f, 0.5f, 0.25f, 0.25f}};
