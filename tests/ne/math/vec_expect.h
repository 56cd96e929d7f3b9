#pragma once

#include "ne/math/vec.h"
#include "ne/math/xform.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace mathtest {

// Lane-wise comparison with an absolute tolerance.
inline testing::AssertionResult VecNear(const SVec4 &a, const SVec4 &b, float tol, int cLane = 4)
{
    const float *pa = &a.x, *pb = &b.x;
    for (int i = 0; i < cLane; ++i) {
        if (!(std::fabs(pa[i] - pb[i]) <= tol))
            return testing::AssertionFailure()
                   << "lane " << i << ": (" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs ("
                   << b.x << ", " << b.y << ", " << b.z << ", " << b.w << "), tolerance " << tol;
    }
    return testing::AssertionSuccess();
}

inline testing::AssertionResult XformNear(const SXform &a, const SXform &b, float tol)
{
    for (int i = 0; i < 4; ++i) {
        testing::AssertionResult r = VecNear(a.row[i], b.row[i], tol);
        if (!r)
            return r << " in row " << i;
    }
    return testing::AssertionSuccess();
}

// Uniform random vectors with a fixed seed per test.
struct SRandom
{
    std::mt19937 m_gen;
    explicit SRandom(uint32_t seed) : m_gen(seed) {}
    float Float(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(m_gen); }
    SVec4 Vec(float lo, float hi, float w) { return {Float(lo, hi), Float(lo, hi), Float(lo, hi), w}; }
};

} // namespace mathtest
