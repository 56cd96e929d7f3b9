#pragma once

#include "ne/math/quat.h"
#include "ne/math/vec.h"
#include "ne/object/lodata.h"

constexpr int32_t kcidXoData = 719;
constexpr int32_t kcidXoDataLast = 991;
constexpr int32_t kcidXoSolveData = 720;
constexpr int32_t kcidXoSolveDataLast = 929;

// The definition of transform objects: where the object starts.
struct SXoData : SLoData
{
    int32_t m_grfParentBone = -1; // low 16 bits: the parent bone it attaches to (-1 the root)
    SVec4 m_scale = {1, 1, 1, 1};
    SQuat m_rot = g_quatIdentity;
    SVec4 m_pos = {0, 0, 0, 0};
};

// The definition of solving objects; nothing of its own yet.
struct SXoSolveData : SXoData
{
};
