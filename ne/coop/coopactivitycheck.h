#pragma once

#include <cstdint>

// The co-op activity check a warp runs on arrival. Counts its runs until the co-op mode's side
// of it is built. Main thread.
class CCoopActivityCheck
{
public:
    static void Run() { ++s_cRun; }

    static inline int32_t s_cRun = 0;
};
