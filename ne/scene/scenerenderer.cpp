#include "ne/scene/scenerenderer.h"

#include "ne/camera/view.h"
#include "ne/world/worldmgr.h"

CSceneRenderer g_sceneRenderer;

void UpdateTemporalJitter()
{
    // Without a main view there is no sub-pixel offset to move.
}

void BuildSceneFrameConstants()
{
    // No scene pass binds the block yet.
}

void CSceneRenderer::InitResources()
{
    // The scene's targets follow the render sizes, which are set when the first frame is recorded.
}

void CSceneRenderer::FillSceneTargetTable(SSceneTargetTable *)
{
    // No target set exists before the scene's targets are made, so the pushed table stays clear.
}

void CSceneRenderer::PrepareFrameTargets()
{
    m_scenepassLast = -1;
}

void CSceneRenderer::PrepareFrameConstants()
{
    ++m_cFramePrepared;
}

void CSceneRenderer::PrepareMainView()
{
    ++m_cMainViewPrepared;
    // Frame generation takes the current view's camera once a frame.
    if (const CView *pview = g_worldmgr.PCurrentView())
        pview->SetStreamlineConstants();
}

void CSceneRenderer::RecordPass(int32_t scenepass)
{
    m_scenepassLast = scenepass;
}

void CSceneRenderer::FinishFrame()
{
    ++m_cFrameFinished;
}
