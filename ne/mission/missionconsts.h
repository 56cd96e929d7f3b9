#pragma once

#include "ne/math/vec.h"

// Constants of the mission task graph. Read-only, any thread.

inline constexpr SVec4 g_vecMissionTuning = {0.0f, 0.0f, 120.0f, 120.0f};
