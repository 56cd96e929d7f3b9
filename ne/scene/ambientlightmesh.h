#pragma once

#include "ne/math/vec.h"
#include "ne/object/so.h"
#include "ne/object/xodata.h"
#include "ne/scene/ambientprobes.h"

#include <cstdint>

class CGpuBuffer;

constexpr int32_t kcidAmbientLightMesh = 265;
constexpr int32_t kcidAmbientLightMeshData = 975;

// The baked tetrahedral probe mesh of one place (data class 975), loaded from packs as a memory
// image. So far the fields the probe binding and the lookups read.
struct SAmbientLightMeshData : SXoData
{
    uint64_t m_aqwReserved128[2] = {};
    SProbeArray<float> m_aProbePos;     // 144: three floats per probe, mesh-local
    SProbeArray<uint32_t> m_aProbeValue; // 160
    SProbeArray<uint16_t> m_aRelightWord; // 176
    SProbeArray<uint64_t> m_aRelightPair; // 192
    SProbeArray<float> m_aHullNormal;   // 208: three floats per hull probe
    SProbeArray<uint16_t> m_aTet;       // 224: four probe indices per tetrahedron
    SProbeArray<int32_t> m_aTetNeighbor; // 240: four per tetrahedron
    SProbeArray<SVec4> m_aTetMatrix;    // 256: three rows per tetrahedron
    uint64_t m_aqwReserved272[4] = {};
    SVec4 m_boxMin = {};                // 304
    SVec4 m_boxMax = {};                // 320
    uint64_t m_hashProbeSet = 0;        // 336: key of the matching probe sets
    uint64_t m_aqwReserved344[3] = {};
    SVec4 m_gridScale = {};             // 368
    SVec4 m_gridOffset = {};            // 384
    const uint16_t *m_aiTetStart = nullptr; // 400: 4096 start tetrahedra, x + 16y + 256z
    uint64_t m_aqwReserved408[3] = {};
    SProbeArray<SVec4> m_aHullPlane;    // 432: world-space hull planes
};

// A placed ambient light mesh (engine class 265). Registered with the ambient light manager
// from its addition to the world to its removal; the probe sets matched to it by key are bound
// and their GPU copies made as the sets come and go. Main thread.
class CAmbientLightMesh : public CXo
{
public:
    QM_CLASS_IDENTITY(kcidAmbientLightMesh)

    CAmbientLightMesh();
    ~CAmbientLightMesh() override;

    void OnAdd() override;
    void OnRemove() override;

    // Stores the sky-visibility set and builds its three GPU arrays from it; null releases them.
    void SetSkyVisProbes(SSkyVisibilityProbes *pskyvis);
    // Stores the probe set and builds its SH buffer when it has SH data; null releases it.
    void SetProbes(SAmbientLightProbes *pprobes);
    const SAmbientLightMeshData *PMeshData() const;

    SVec4 m_matWorldInv[4];
    CAmbientLightMesh *m_pNextMesh = nullptr;
    CAmbientLightMesh *m_pPrevMesh = nullptr;
    SAmbientLightProbes *m_pProbes = nullptr;
    SSkyVisibilityProbes *m_pSkyVisProbes = nullptr;
    CGpuBuffer *m_pShBuffer = nullptr; // owned
    CGpuBuffer *m_pSkyVisShBuffer = nullptr;
    CGpuBuffer *m_pSkyVisColorBuffer = nullptr;
    CGpuBuffer *m_pSkyVisWordBuffer = nullptr;
    int32_t m_iUploadSlot = -1;
    int32_t m_iProbeBase = -1;
    int32_t m_iNormalBase = -1;
    int32_t m_iTetBase = -1;
};
