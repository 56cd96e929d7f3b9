#pragma once

#include "ne/object/xodata.h"
#include "ne/reflect/datalist.h"
#include "ne/render/meshpart.h"

#include <cstdint>

constexpr int32_t kcidParticleMeshData = 969;

// The definition of a particle mesh: the mesh part its particles draw and whether the texture
// and mesh manager already held that mesh when the definition was loaded.
struct SParticleMeshData : SXoData
{
    ~SParticleMeshData() { CMeshPart::ReleaseViews(&m_part); }

    CMeshPart m_part;
    bool m_fMeshHeld = false;
    SDataList<uint64_t> m_aqwEntry; // the particle drawing's entries

    // Sets up the mesh part for the owning pack, then notes whether the mesh is known.
    static void PostLoad(SLoadable *pload);
};
