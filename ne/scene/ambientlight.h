#pragma once

#include "ne/core/hashmap.h"

#include <cstdint>

class CAmbientLightMesh;
struct SAmbientLightProbes;
struct SLoadable;
struct SSkyVisibilityProbes;

// Ambient light: probe meshes, SH sky lighting and the sky-visibility grid. One global object;
// main thread; its upload job runs on a worker.
class CAmbientLightManager
{
public:
    static constexpr int s_cMeshSlot = 17;

    // A live mesh and the probe sets bound to it.
    struct SMeshSlot
    {
        CAmbientLightMesh *pmesh;
        uint64_t key; // the definition's probe-set key
        SAmbientLightProbes *pprobes;
        SSkyVisibilityProbes *pskyvis;
        uint8_t fPending; // bound or rebound since the last GPU upload
    };

    // Per frame, after the world update.
    static void UpdateMeshUpload();
    // Per frame, after the views are updated.
    static void ClearViewBlocks();
    // Per frame, before the SH update.
    static void WaitMeshUpload();
    // Per frame, after the upload job.
    static void UpdateShLighting();

    // Binds the probe sets registered under the key to the mesh and its slot (creating the
    // mesh's GPU buffers from them) and marks the slot pending.
    void BindMeshProbeSets(uint64_t key, CAmbientLightMesh *pmesh, SMeshSlot *pslot);
    // Takes the mesh out of the list and its slot (the last slot moves into its place).
    void RemoveMesh(CAmbientLightMesh *pmesh);
    // The slot of a live mesh; null when it has none.
    SMeshSlot *PSlotOf(const CAmbientLightMesh *pmesh);

    CAmbientLightMesh *m_pmeshHead = nullptr; // live meshes, oldest first
    CAmbientLightMesh *m_pmeshTail = nullptr;
    SMeshSlot m_aslot[s_cMeshSlot] = {};
    int32_t m_cSlot = 0;
    CHashMap m_mapProbes; // probe-set key -> SAmbientLightProbes*
    CHashMap m_mapSkyVis; // probe-set key -> SSkyVisibilityProbes*
    uint8_t m_fRebuild = 0; // the GPU copy of the meshes must be rebuilt
};

extern CAmbientLightManager g_ambientlightmgr;

// Load hooks of the probe-set classes (Activate and Deactivate).
void OnAmbientLightProbesLoaded(SLoadable *pload);
void OnAmbientLightProbesUnloaded(SLoadable *pload);
void OnSkyVisibilityProbesLoaded(SLoadable *pload);
void OnSkyVisibilityProbesUnloaded(SLoadable *pload);
