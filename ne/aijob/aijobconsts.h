#pragma once

#include "ne/math/vec.h"

// Constants of AI jobs and encounters. Read-only, any thread.

inline constexpr SVec4 g_avecAiJobTuning[2] = {{-0.25f, 0.25f, 0.25f, 0.25f}, {0.5f, 1.0f, 1.0f, 1.0f}};
