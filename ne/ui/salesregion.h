#pragma once

#include <cstdint>

// The sales region the running build was made for, fixed at start-up. Any thread reads it.
enum region : int32_t
{
    REGION_America = 0,
    REGION_Europe = 1,
    REGION_Asia = 2,
    REGION_Japan = 3,
};

// The bit of the running region (1 << REGION value).
extern uint32_t g_grfRegionRunning;

// True when the set (bits by REGION value) holds the running region.
inline bool FRunningRegionInSet(uint32_t grfRegion)
{
    return (grfRegion & g_grfRegionRunning) != 0;
}
