#pragma once

#include "ne/file/texman.h"
#include "ne/reflect/loadable.h"
#include "ne/render/textureview.h"

#include <cstdint>

constexpr int32_t kcidTerrainNodeLoaded = 704;

// A tile's layer textures, in their record's order.
enum terrainlayer : int32_t
{
    TERRAINLAYER_Height,
    TERRAINLAYER_Blends0,
    TERRAINLAYER_Blends1,
    TERRAINLAYER_GrassHeight,
    TERRAINLAYER_GrassType,
    TERRAINLAYER_Puddle,
    TERRAINLAYER_WetnessBias,
    TERRAINLAYER_BakedAo,
    TERRAINLAYER_Biome,
    TERRAINLAYER_Flow,
    TERRAINLAYER_OceanEdgeSdf,
    TERRAINLAYER_Max,
};

// The loaded layers of one terrain tile, arriving with the tile's pack: its layer textures,
// its extent and its streaming instance. Main thread.
struct STerrainNodeLoaded : SLoadable
{
    CTextureView m_aviewLayer[TERRAINLAYER_Max];
    int32_t m_x0 = 0; // the tile extent in cells, as its node's
    int32_t m_y0 = 0;
    int32_t m_x1 = 0;
    int32_t m_y1 = 0;
    // The tile's part groups and its place among the manager's instances (-1: none).
    STexmanPendingRecord m_texpending;
    STexmanPartTable m_parts; // resolved by the load hook

    // After-load and before-unload hooks: the record enters and leaves the terrain's table of
    // loaded tile records under its pack's name hash; loading resolves its part groups.
    static void OnLoaded(SLoadable *pload);
    static void OnUnload(SLoadable *pload);
};
