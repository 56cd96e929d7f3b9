#pragma once

#include <cstdint>

// The graphics-quality settings object. So far its current quality level,
// which placed objects read to decide whether they show. Main thread.
class CGraphicsQuality
{
public:
    int32_t m_level = 0; // 0 lowest
};

extern CGraphicsQuality g_graphicsquality;
