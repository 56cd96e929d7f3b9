#pragma once

#include <cstdint>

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

    // The world's frame: two preparation steps before the views are collected, the main
    // view's preparation, one of the three passes at submission, and the frame's finish.
    void PrepareFrameTargets();
    void PrepareFrameConstants();
    void PrepareMainView();
    void RecordPass(int32_t scenepass);
    void FinishFrame();

    int32_t m_cFramePrepared = 0;
    int32_t m_cMainViewPrepared = 0;
    int32_t m_scenepassLast = -1; // this frame's pass; -1 before submission
    int32_t m_cFrameFinished = 0;
};

// The scene renderer's passes at submission.
constexpr int32_t kScenePassNormal = 0;
constexpr int32_t kScenePassCinematic = 1;
constexpr int32_t kScenePassLoading = 2;

// The one scene renderer, built before start-up.
extern CSceneRenderer g_sceneRenderer;

// Per frame: the temporal flags and the view's sub-pixel offset.
void UpdateTemporalJitter();
// Per frame: the scene's frame constant block.
void BuildSceneFrameConstants();
