#pragma once

#include "ne/math/vec.h"

// Constants of the behaviour-tree nodes. Read-only, any thread.

// The dodge node's default forward range {minimum, maximum, maximum, maximum}.
inline constexpr SVec4 g_vecDodgeForwardRange = {300.0f, 700.0f, 700.0f, 700.0f};

inline constexpr SVec4 g_avecBtreeTuningA[3] = {
    {0.3f, 1.5f, 1.5f, 1.5f}, {1.5f, 3.0f, 3.0f, 3.0f}, {0.5f, 1.5f, 1.5f, 1.5f}};
// The first two are threat-position offsets.
inline constexpr SVec4 g_avecBtreeTuningB[5] = {{0.0f, 0.0f, 150.0f, 150.0f},
                                                {0.0f, 0.0f, 150.0f, 150.0f},
                                                {4.0f, 6.0f, 6.0f, 6.0f},
                                                {0.5f, 1.5f, 1.5f, 1.5f},
                                                {0.5f, 1.5f, 1.5f, 1.5f}};
