#include "ne/camera/view.h"
#include "ne/script/spliceenv.h"
#include "ne/world/worldmgr.h"

void CWorldManager::BeginFrame()
{
    m_fLargeSpawn = 0;
    m_fUpdatePending = 1;
}

void CWorldManager::RunEarlyFrameLists(bool)
{
    // No client has joined a frame-stage list yet, so there is nothing to serve.
    // Script environments given up from here on survive this frame's collections.
    SpliceSweepCursorsReset();
}

void CWorldManager::PreUpdateViews()
{
    // The view list is empty until views add themselves to it.
}

void CWorldManager::RunLateFrameLists()
{
    // No client has joined a late frame-stage list yet.
}

void CWorldManager::FitViewToUiRegions()
{
    // Without a main view in the view list there is no crop to fit.
}

void CWorldManager::UpdatePresentationMode()
{
    // No movie, cinematic, fade or loading screen exists yet: the world is in gameplay.
    m_fCinematicPlaying = 0;
    m_bPresentationMode = kPresentationGameplay;
}

void CWorldManager::UpdateViews()
{
    // The view list is empty until views add themselves to it.
}

void CWorldManager::SetRenderHold(bool fHold)
{
    m_fRenderHold = fHold ? 1 : 0;
}

void CWorldManager::EnsureCurrentView()
{
    if (!m_pviewCur)
        m_pviewCur = new CView;
}

void CWorldManager::PrepareRender()
{
    EnsureCurrentView();
}

void CWorldManager::SubmitViews()
{
    // No view record or draw client exists yet, so nothing is submitted.
}

void CWorldManager::BeginFrameViews()
{
    // No view record was collected this frame.
}

int CWorldManager::EndFrame()
{
    // No palette instance can be registered yet, so no upload job runs.
    return 0;
}

void CWorldManager::FlushDespawnQueue()
{
    m_xp.ProcessQueuedBundles();
    ReleaseDestroyedObjects();
}
