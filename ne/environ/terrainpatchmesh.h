#pragma once

#include "ne/math/vec.h"
#include "ne/render/gpubuffer.h"

#include <cstdint>

// The stitch mask's edges: a stitched edge keeps only every second vertex, so that it meets a
// coarser neighbour without cracks.
constexpr uint32_t kgrfStitchMaxY = 0x1; // row 0
constexpr uint32_t kgrfStitchMaxX = 0x2; // last column
constexpr uint32_t kgrfStitchMinY = 0x4; // last row
constexpr uint32_t kgrfStitchMinX = 0x8; // column 0

uint32_t StitchMask(bool fTop, bool fRight, bool fBottom, bool fLeft);

// A regular grid over a rectangle, shared by every patch drawn with it: one vertex buffer of
// (across + 1) x (down + 1) half-float (x, y) pairs, row 0 at the max-y edge, and nine 16-bit
// triangle-list index buffers, the full grid and the eight variants that stitch one edge or two
// adjacent ones. Cell counts are even. Built and released on the main thread.
struct STerrainPatchMesh
{
    static constexpr int s_cIndexBuffer = 9;
    static constexpr int s_cStitchMask = 16;

    STerrainPatchMesh(const SVec4 &posMin, const SVec4 &posMax, int32_t cAcross, int32_t cDown);
    ~STerrainPatchMesh() = default;
    STerrainPatchMesh(const STerrainPatchMesh &) = delete;
    STerrainPatchMesh &operator=(const STerrainPatchMesh &) = delete;

    // The vertex buffer and the nine index buffers; what it held before is released first.
    void Build();
    // One index buffer, entered in the stitch table under the mask of its stitched edges.
    void BuildIndexVariant(int ibuf, bool fTop, bool fRight, bool fBottom, bool fLeft);
    // Returns the buffers to the device and clears the descriptions.
    void Release();

    SVec4 m_posMin;
    SVec4 m_posMax;
    int32_t m_cAcross;
    int32_t m_cDown;
    SGpuRange m_vb;
    SGpuRange m_aib[s_cIndexBuffer];
    int32_t m_aiStitch[s_cStitchMask];
};

// The index buffer of a stitch mask; buffer 0 for a mask without a variant.
const SGpuRange *PIndexBufferForMask(const STerrainPatchMesh *pmesh, uint32_t grfStitch);

// The triangle list of one variant, as the GPU generation of the terrain's patch draws writes
// it too: 2 x 2-cell blocks fanned around their centre, one triangle fewer per stitched edge.
// Returns the number of indices written to ai (room for 24 per block).
uint32_t BuildStitchedIndices(int32_t cAcross, int32_t cDown, uint32_t grfStitch, uint16_t *ai);
