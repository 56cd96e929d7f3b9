#pragma once

#include <cstdint>

// Tangent flags of a Hermite key: the in slope, the out slope or both are given.
enum : int32_t
{
    kgrfbzktNone = 0,
    kgrfbzktIn = 1,
    kgrfbzktOut = 2,
    kgrfbzktBoth = 3,
};

// One key of a float curve of cubic Hermite segments (20 bytes): slopes are rates of the
// value per unit of g.
struct SHermiteKeyFloat
{
    float m_g;
    int32_t m_grfbzkt;
    float m_t;
    float m_dtin;
    float m_dtout;
};
static_assert(sizeof(SHermiteKeyFloat) == 20);

// C2 cubic-spline slopes over a run of keys (g ascending): the first key's out slope is kept
// when it has the Out flag, else the second derivative is zero there; the last key's in slope
// likewise with In. Writes every key's in and out slopes except given ones, the first key's
// in slope and the last key's out slope. Nothing for fewer than 2 keys.
void SolveSplineSlopes(int ckey, SHermiteKeyFloat *akey);
