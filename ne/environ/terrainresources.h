#pragma once

class CCommandContext;

// The terrain's global render resources; they outlast every terrain object. Main thread.
struct STerrainResources
{
public:
    // Start-up phase 2.
    void Init();
    // Per frame.
    void BeginFrame();
    // Per frame, after the patch tree.
    void UpdateNearbyHeight(CCommandContext *pctx);
};

// The one set of terrain resources, built before start-up.
extern STerrainResources g_terrainres;
