#pragma once

#include "ne/math/vec.h"

// Constants of conversations and chatter. Read-only, any thread.

inline constexpr SVec4 g_vecConverseRange = {-250.0f, 250.0f, 250.0f, 250.0f};
