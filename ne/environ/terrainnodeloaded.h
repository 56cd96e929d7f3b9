#pragma once

#include "ne/file/texman.h"
#include "ne/reflect/loadable.h"

#include <cstdint>

constexpr int32_t kcidTerrainNodeLoaded = 704;

// The loaded layers of one terrain tile, arriving with the tile's pack. So far what the tile
// table and the streaming read of it: its extent and its streaming instance. Main thread.
struct STerrainNodeLoaded : SLoadable
{
    int32_t m_x0 = 0; // the tile extent in cells, as its node's
    int32_t m_y0 = 0;
    int32_t m_x1 = 0;
    int32_t m_y1 = 0;
    // The tile's part groups and its place among the manager's instances (-1: none).
    STexmanPendingRecord m_texpending;

    // After-load and before-unload hooks: the record enters and leaves the terrain's table of
    // loaded tile records under its pack's name hash.
    static void OnLoaded(SLoadable *pload);
    static void OnUnload(SLoadable *pload);
};
