#pragma once

#include "ne/math/vec.h"

// Constants of the world manager. Read-only, any thread.

inline constexpr SVec4 g_avecWorldTuning[4] = {{-150.0f, 100.0f, 100.0f, 100.0f},
                                               {-50.0f, 100.0f, 100.0f, 100.0f},
                                               {1200.0f, 800.0f, 0.1f, 0.1f},
                                               {1.0f, 0.25f, 0.2f, 0.2f}};
