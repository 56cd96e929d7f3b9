#pragma once

#include "ne/environ/terrain.h"
#include "tools/physgen/physgen.h"

#include <cmath>
#include <gtest/gtest.h>

namespace phystest {

// Installs a terrain with the height field as the active terrain for one test.
class CActiveTerrain
{
public:
    explicit CActiveTerrain(const SPhysGenHeightField &field) : m_field(field)
    {
        m_terrain.SetRootSamples(&m_field.samples);
        m_pterrainSaved = g_pterrain;
        g_pterrain = &m_terrain;
    }
    ~CActiveTerrain() { g_pterrain = m_pterrainSaved; }
    CActiveTerrain(const CActiveTerrain &) = delete;
    CActiveTerrain &operator=(const CActiveTerrain &) = delete;

    CTerrain m_terrain;

private:
    SPhysGenHeightField m_field;
    CTerrain *m_pterrainSaved = nullptr;
};

inline testing::AssertionResult VecNear(const SVec4 &a, const SVec4 &b, float tol, int cLane = 3)
{
    const float *pa = &a.x, *pb = &b.x;
    for (int i = 0; i < cLane; ++i) {
        if (!(std::fabs(pa[i] - pb[i]) <= tol))
            return testing::AssertionFailure()
                   << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x << ", "
                   << b.y << ", " << b.z << ", " << b.w << ")";
    }
    return testing::AssertionSuccess();
}

inline SXform Translation(float x, float y, float z)
{
    SXform m = g_xformIdentity;
    m.row[3] = {x, y, z, 1.0f};
    return m;
}

} // namespace phystest
