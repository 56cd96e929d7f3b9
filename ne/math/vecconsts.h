#pragma once

#include "ne/math/vec.h"

#include <cfloat>

// Shared vector constants of the common headers. Read-only, any thread.

// Lengths and differences below this count as zero for small vectors (1/4096).
inline constexpr SVec4 g_vecSmallEpsilon = {0.000244140625f, 0.000244140625f, 0.000244140625f,
                                            0.000244140625f};

// The empty-box extremes are g_aabbEmpty's (ne/math/bounds.h).

// Range record that takes in every value.
inline constexpr SVec4 g_vecRangeUnbounded = {-FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};

// Range records {minimum, maximum, maximum, maximum}.
inline constexpr SVec4 g_vecRangeUnit = {0.0f, 1.0f, 1.0f, 1.0f};
inline constexpr SVec4 g_vecRangeSigned = {-1.0f, 1.0f, 1.0f, 1.0f};
