#pragma once

#include "ne/math/xform.h"

#include <gtest/gtest.h>

// x, y and z of two vectors, and every row of two transforms, agree within tol.
inline void ExpectNear(const SVec4 &a, const SVec4 &b, float tol = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

inline void ExpectNear(const SXform &a, const SXform &b, float tol = 1e-4f)
{
    for (int i = 0; i < 4; ++i)
        ExpectNear(a.row[i], b.row[i], tol);
}
