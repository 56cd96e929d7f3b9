#pragma once

struct SSceneTargetTable;

// The scene renderer: the scene's targets, textures and per-frame constants. Main thread.
class CSceneRenderer
{
public:
    // Start-up phase 2.
    void InitResources();
    // Per frame, before the views are prepared: puts the scene's target sets into the frame's
    // table.
    void FillSceneTargetTable(SSceneTargetTable *ptable);
};

// The one scene renderer, built before start-up.
extern CSceneRenderer g_sceneRenderer;

// Per frame: the temporal flags and the view's sub-pixel offset.
void UpdateTemporalJitter();
// Per frame: the scene's frame constant block.
void BuildSceneFrameConstants();
