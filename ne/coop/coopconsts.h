#pragma once

#include "ne/math/vec.h"

// Constants of the multiplayer session. Read-only, any thread.

// The co-op experience curve read by the level computation.
inline constexpr SVec4 g_vecCoopXpCurve = {0.0f, 100.0f, 20.0f, 20.0f};
