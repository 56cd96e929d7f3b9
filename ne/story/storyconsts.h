#pragma once

#include "ne/math/vec.h"

// Constants of the story components. Read-only, any thread.

inline constexpr SVec4 g_avecStoryTuning[5] = {{150.0f, 200.0f, 200.0f, 200.0f},
                                               {0.0f, 0.0f, 125.0f, 125.0f},
                                               {500.0f, 1000.0f, 1000.0f, 1000.0f},
                                               {-100.0f, 100.0f, 100.0f, 100.0f},
                                               {150.0f, 150.0f, 150.0f, 150.0f}};
