#pragma once

#include "ne/core/ary.h"
#include "ne/math/xform.h"

// Known safe places to put a player when nothing better is at hand: the last resort of a
// warp's arrival. Main thread.
class CSafeSpawnTable
{
public:
    void Add(const SXform &xf) { m_axf.Append(xf); }
    void Clear() { m_axf.m_c = 0; }
    // The entry nearest to pos and its distance; false when the table is empty.
    bool FindNear(const SVec4 &pos, SXform *pxf, float *pdist) const;

    CAry<SXform> m_axf{MEMK_StreamMisc};
};

extern CSafeSpawnTable g_safespawntable;
