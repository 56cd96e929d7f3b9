#pragma once

#include "ne/math/vec.h"

// Outline defaults of the glint distance monitor (also used by gear previews). Read-only, any thread.

// Range records {minimum, maximum, maximum, maximum}.
inline constexpr SVec4 g_vecGlintOverlayHeightRange = {0.75f, 1.0f, 1.0f, 1.0f};
inline constexpr SVec4 g_vecGlintHeightRange = {-0.1f, 0.8f, 0.8f, 0.8f};
inline constexpr SVec4 g_vecGlintLightFacingRange = {-0.3f, 0.8f, 0.8f, 0.8f};
