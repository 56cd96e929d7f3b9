#pragma once

#include <cstdint>

// The packs of the regions near the world's focus point. Main thread.
class CRegionPackSet
{
public:
    void RequestNearFocus() { ++m_cRequest; }
    // Follows the current world's list (emptied when no world is current).
    void SyncWithWorld(int64_t hashWorld) { m_hashWorld = hashWorld; }

    int32_t m_cRequest = 0;
    int64_t m_hashWorld = -1;
};

extern CRegionPackSet g_regionpackset;
