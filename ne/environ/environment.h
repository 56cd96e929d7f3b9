#pragma once

#include "ne/core/ary.h"

#include <cstdint>

struct SVec4;

// The environment's region records: a region is taken at a point (a warp takes one around its
// arrival) and removed by its id once the one who took it has settled. Main thread.
class CEnvironment
{
public:
    // A new region record for the point; its id.
    int32_t RegionAt(const SVec4 &pos);
    // Removes the region of that id from the list; an unknown id changes nothing.
    void RemoveRegion(int32_t id);
    // Every record goes (the world's unload).
    void ResetRegions() { m_aregion.m_c = 0; }

    struct SRegion
    {
        int32_t id;
        float pos[3];
    };
    CAry<SRegion> m_aregion{MEMK_StreamMisc};
    int32_t m_idNext = 0;
};

extern CEnvironment g_environment;
