#pragma once

#include "ne/core/bitstream.h"

// Per-axis quantisation of replicated positions (x, y, z). Writer and reader
// of a field must use the same range, so each is defined once, here.

// Offsets within 200 units of a reference point.
inline constexpr SQuantRange g_aquantSmallRange[3] = {
    {-200.0f, 200.0f, 13}, {-200.0f, 200.0f, 13}, {-200.0f, 200.0f, 13}};
// World positions.
inline constexpr SQuantRange g_aquantWideRange[3] = {
    {-200000.0f, 200000.0f, 18}, {-800000.0f, 800000.0f, 20}, {-2000.0f, 24000.0f, 14}};
// World positions where the wide range is too coarse (variants, abilities).
inline constexpr SQuantRange g_aquantWidePreciseRange[3] = {
    {-200000.0f, 200000.0f, 20}, {-800000.0f, 800000.0f, 22}, {-1000.0f, 24000.0f, 15}};
