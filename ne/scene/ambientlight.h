#pragma once

// Ambient light: probe meshes, SH sky lighting and the sky-visibility grid. One global object;
// main thread; its upload job runs on a worker.
class CAmbientLightManager
{
public:
    // Per frame, after the world update.
    static void UpdateMeshUpload();
    // Per frame, after the views are updated.
    static void ClearViewBlocks();
    // Per frame, before the SH update.
    static void WaitMeshUpload();
    // Per frame, after the upload job.
    static void UpdateShLighting();
};
