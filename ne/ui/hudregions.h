#pragma once

#include <vector>

// A HUD item that covers part of the screen, in units of a 1080-line screen measured from its
// centre (y up): the world view may be cropped to leave it alone.
struct SHudRegionItem
{
    float xMin, yMin, xMax, yMax;
};

// The HUD's region items of the frame. Main thread.
class CHudRegions
{
public:
    std::vector<SHudRegionItem> m_aitem;
};

extern CHudRegions g_hudregions;
