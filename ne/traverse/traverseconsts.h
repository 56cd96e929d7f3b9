#pragma once

#include "ne/math/vec.h"

// Constants of traversal and parkour. Read-only, any thread.

inline constexpr SVec4 g_avecTraverseTuning[2] = {{0.8f, 1.7f, 1.7f, 1.7f}, {-0.5f, 0.5f, 0.5f, 0.5f}};
