#pragma once

#include "ne/math/vec.h"

#include <cstdint>

// Up to 32 vectors (planes, as a rule) and their structure-of-arrays groups, so that bounds are
// tested against four vectors at a time. Used by one thread at a time.
class CVecConstBuf
{
public:
    static constexpr int s_cVecMax = 32;

    CVecConstBuf() { Reset(); }
    void Reset();
    // Pushes past 32 vectors are dropped.
    void PushVec(const SVec4 &vec);
    void PushMatrix(const SVec4 arow[4]);
    // Transposes the pushed vectors, four at a time, into the groups from the current group
    // count on; missing lanes of a last partial group hold (0, 0, 0, -1,000,000).
    void Finalize();

    SVec4 m_avec[s_cVecMax];
    SVec4 m_agroup[s_cVecMax]; // group g: entries 4g..4g+3 hold the x, y, z and w lanes
    int32_t m_cGroup = 0;
    int32_t m_cVec = 0;
    uint8_t m_fFinalized = 0;
};

// The filler of a partial group's missing lanes: a plane every point lies far in front of.
inline constexpr SVec4 g_vecConstBufPad = {0.0f, 0.0f, 0.0f, -1000000.0f};
