#pragma once

#include "ne/math/vec.h"

// Constants of the navigation code. Read-only, any thread.

// Size of a navigation cell in x and y: 10,000 units over 256 cells.
inline constexpr SVec4 g_vecNavCellSize = {39.0625f, 39.0625f, 0.0f, 0.0f};

// Pairs read by the tactical map's build, best-cell search and path cost.
struct STacticalMapPair
{
    float a, b;
};
inline constexpr STacticalMapPair g_pairTacticalMapCell = {40.0f, 40.0f};
inline constexpr STacticalMapPair g_pairTacticalMapCost = {36.0f, 38.0f};
