#pragma once

#include "ne/math/vec.h"

#include <cstdint>

class CCommandContext;

// Grid cell edge of the terrain height field, in world units.
inline constexpr float kflTerrainCell = 39.0625f;
// Query flag: raise each vertex by the surface class of its sample's material byte.
inline constexpr uint32_t kfTerrainSurfaceClass = 0x200;

// The level-0 samples of the resident root tile: world heights and material bytes at the grid's
// corners, row after row from the corner of cell (xMin, yMin). The caller keeps them alive while
// they are resident.
struct STerrainSamples
{
    int32_t xMin, yMin;               // cell of the first sample
    int32_t cx, cy;                   // samples per row, rows (each at least 2)
    const float *aflHeight;           // cx * cy
    const uint8_t *abMaterial;        // cx * cy, or null: no material layer
    const int16_t *aiSurfaceMaterial; // surface material id of each terrain material
    int32_t cTerrainMaterial;
};

// Cell rectangle of level 0: cells x in [xMin, xMax - 1), y in [yMin, yMax - 1).
struct STerrainRect
{
    int32_t xMin, yMin, xMax, yMax;
};

// The cell and triangle bit of a point, without a bounds test.
void TerrainCellOf(const SVec4 &p, int32_t &x, int32_t &y, int32_t &bit);

// A world's terrain: a quadtree of streamed tiles drawn through clipmaps, and to physics and
// gameplay a height field of triangles named by cell ids: bit 0 the triangle (1 upper-left),
// bits 1..15 x + 16384, bits 16..31 y. Ids exist only while the root tile is resident.
// Main thread owns residency; the queries take no lock.
class CTerrain
{
public:
    // Per frame while the terrain is active: records the tile uploads queued since the last
    // frame.
    void CommitTileUploads(CCommandContext *pctx);

    // Makes the root tile resident with these samples (null: not resident). Refused, leaving
    // the terrain without a root, when the samples are too few.
    bool SetRootSamples(const STerrainSamples *psamples);
    bool FRootResident() const { return m_psamples != nullptr; }

    int32_t CellIdAt(const SVec4 &p) const;
    int32_t PackCellId(int32_t x, int32_t y, int32_t bit) const;
    // Corners in the order the stepping expects; false for an id without a resident tile.
    bool GetTriangle(int32_t id, SVec4 &p0, SVec4 &p1, SVec4 &p2, uint32_t grfQuery) const;
    float SampleHeight(int32_t id, const SVec4 &p, uint32_t grfQuery) const;
    SVec4 GetSurfaceOffset(const SVec4 &p) const;
    bool FIsUnderground(const SVec4 &p) const;
    // Unit normal pointing up, offset n.P0; the zero plane for an id without a tile.
    SVec4 GetTrianglePlane(int32_t id, uint32_t grfQuery) const;
    // The cell where the segment first touches the height field; t its fraction.
    int32_t FindSegmentEntry(const SVec4 &start, const SVec4 &end, float &t) const;
    // One step of the walk: this triangle's plane and exit fraction t, and the next id (-1 at
    // the end of the field).
    int32_t StepSegment(int32_t id, const SVec4 &start, const SVec4 &end, float &t, SVec4 &plane,
                        uint32_t grfQuery) const;
    int32_t GetSurfaceMaterial(int32_t id, const SVec4 &p) const;

    // The focus point a focus override set, or null while none is set.
    const SVec4 *GetLastFocusPoint() const { return m_fFocusOverride ? &m_posFocusOverride : nullptr; }

    // A warp marks every resident tile to be drawn again; a tile stays pending until its upload
    // is committed.
    void MarkAllTilesPending() { m_fTilesPending = m_psamples != nullptr; }
    bool FHasPendingTiles() const { return m_fTilesPending != 0; }

    STerrainRect m_rcLevel0 = {0, 0, 0, 0};
    uint8_t m_fTilesPending = 0;
    SVec4 m_posFocusOverride = {};
    uint8_t m_fFocusOverride = 0;

private:
    int SampleIndex(int32_t x, int32_t y) const;
    SVec4 Corner(int32_t x, int32_t y, uint32_t grfQuery) const;

    const STerrainSamples *m_psamples = nullptr;
};

// The active terrain; null while none is active. Terrain queries and passes do nothing then.
extern CTerrain *g_pterrain;
