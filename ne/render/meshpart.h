#pragma once

#include "ne/render/gpujob.h"

#include <cstdint>

class CPack;

constexpr int kcMeshPartBuffer = 7;
// The request class a model part's mesh is asked for at.
constexpr int32_t kresMeshPart = 8;
// Usage flags of the views.
constexpr uint32_t kgrfMeshPartView = 0x402;

// The geometry one view of a mesh part covers: bound data, element size and count.
struct SMeshPartSource
{
    const void *m_pv = nullptr; // null: the view stays empty
    uint32_t m_cbStride = 0;
    uint32_t m_cElement = 0;
};

// A drawable part of a model's mesh: the mesh it draws and the GPU buffer views over its geometry.
// Parts live in their definition's pack memory. Main thread.
class CMeshPart
{
public:
    // Makes the views and asks the texture and mesh manager for the mesh on the pack's behalf.
    static void SetUp(CMeshPart *ppart, CPack *ppack);
    // Views over the current sources; a source without data leaves its view empty.
    static void RebuildViews(CMeshPart *ppart);
    // Every view released, the last first.
    static void ReleaseViews(CMeshPart *ppart);

    uint64_t m_hashMesh = ~0ull; // -1: no mesh
    SMeshPartSource m_asrc[kcMeshPartBuffer] = {};
    CGpuBuffer m_abuf[kcMeshPartBuffer];
};
