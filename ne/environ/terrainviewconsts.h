#pragma once

#include <cstdint>

class CTerrain;
class CView;
struct STerrainNodeLoaded;

// Blocks the terrain publishes once per view for every pass that reads the ground. Texture
// fields hold bindless shader-resource indices in 32-byte slots.
constexpr uint32_t kcbTileBinding = 376;       // one tile's textures, rectangle and mapping
constexpr uint32_t kcbTileSampleBlock = 140;   // a tile's blend textures and the material table
constexpr uint32_t kcbClipmapBlock = 376;      // the clipmap textures and level table
constexpr uint32_t kcbNearbyTileBlock = 1552;  // up to four tiles around the viewer, puddles
constexpr uint32_t kcbTerrainMaterial = 340;   // one record of the material table
constexpr int kcNearbyTile = 4;
constexpr uint32_t kibNearbyTileRecords = 8;
constexpr uint32_t kibNearbyTileCount = 1512;

// What a view's constants keep of the terrain: the two blocks in the frame's upload ring (their
// ring offsets) and the material records built for this view.
struct STerrainViewConstants
{
    uint8_t *pbClipmap = nullptr;
    uint32_t ibClipmap = 0;
    uint8_t *pbNearby = nullptr;
    uint32_t ibNearby = 0;
    const uint8_t *pbMaterial = nullptr;
    int32_t cMaterial = 0;
};

// Cell rectangle {x0, y0, x1, y1}, x1 and y1 exclusive sample bounds.
struct STerrainCellRect
{
    int32_t x0, y0, x1, y1;
};

// A tile's binding record for the part rc of its node rcNode, seen from the view (null: the
// origin, detail scale 1). A layer the tile lacks reads the engine's fallback.
void FillTileBinding(const CView *pview, const STerrainCellRect &rc, const STerrainCellRect &rcNode,
                     const STerrainNodeLoaded *prec, bool fPointSampling, uint8_t *pb);
// Every texture the opaque black fallback, linear sampling; the rest zero.
void ClearTileBinding(uint8_t *pb);
// The tile texture block (the tile upload's classification reads it with option 1).
void FillTileSampleConstants(const STerrainNodeLoaded *prec, uint8_t bOption, uint8_t *pb);
// The active terrain's clipmap: its textures, samplers, the level table (one record per level
// but the low one), the near-far fade, the height mapping and the low level.
void FillClipmapConstants(uint8_t *pb);
// Zeros with every texture word naming a valid fallback and the level table the null buffer.
void FillClipmapConstantsDefault(uint8_t *pb);
// With the active terrain: its nearby tiles at level 0 and the puddle settings.
void FillNearbyTileConstants(const CView *pview, uint8_t *pb);
// Zeros and four cleared records, count 0.
void FillNearbyTileConstantsDefault(const CView *pview, uint8_t *pb);
// Builds the terrain data's material records in the frame's transient memory and copies them
// into the terrain's material table buffer; at most the table's 64 records.
void UploadMaterialTable(CTerrain *pterrain, const uint8_t **ppbRecords, int32_t *pcRecord);

// Patches beyond this x-y distance from the view are far: min(E, 3307.5) x 0.4761905 with E
// the height level's region width; 0 without levels.
float ClipmapNearFarDistance(const CTerrain &terrain);
// The view's detail scale: its first, at least 0.1; 1 without a view.
float TerrainViewDetailScale(const CView *pview);
