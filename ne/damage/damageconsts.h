#pragma once

#include "ne/math/vec.h"

// Constants of damage and combat targets. Read-only, any thread.

inline constexpr SVec4 g_vecDamageRangeNarrow = {-0.2f, 0.2f, 0.2f, 0.2f};
inline constexpr SVec4 g_vecDamageRangeWide = {-0.7f, 0.7f, 0.7f, 0.7f};
