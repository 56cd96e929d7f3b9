#pragma once

#include "ne/math/vec.h"

// Constants of horse riding. Read-only, any thread.

inline constexpr SVec4 g_vecHorseRange = {-150.0f, 50.0f, 50.0f, 50.0f};
