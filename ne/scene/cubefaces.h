#pragma once

#include "ne/math/xform.h"

// Orientations of a cube's six faces (rows: x axis, y axis, z axis,
// translation). The x axes run along +x, -x, +y, -y, +z, -z in face order.
// Faces 0 to 3 are left-handed, faces 4 and 5 right-handed. Read-only.
inline constexpr int kcCubeFace = 6;
inline constexpr SXform g_axformCubeFace[kcCubeFace] = {
    {{{1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}},
    {{{-1, 0, 0, 0}, {0, 0, -1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}},
    {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}}},
    {{{0, -1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
    {{{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 0, 1}}},
    {{{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}}},
};
