#include "ne/camera/cm.h"
#include "ne/camera/cmintegrated.h"
#include "ne/camera/view.h"
#include "ne/core/frameclock.h"
#include "ne/render/rendersettings.h"
#include "ne/script/spliceenv.h"
#include "ne/world/paletteupload.h"
#include "ne/world/worldmgr.h"

#include <cassert>

void CWorldManager::BeginFrame()
{
    m_fLargeSpawn = 0;
    m_fUpdatePending = 1;
    SPaletteUpload &palup = PaletteUpload();
    ++palup.m_frame;
    palup.m_depLate.Reset();
}

void CWorldManager::RunStageList(int iList, bool fPausedCameras)
{
    assert(iList >= 0 && iList < kcStageList);
    if (iList < 0 || iList >= kcStageList)
        return;
    CAry<CHandleSlot *> &ary = m_aapslotStage[iList];
    int iLive = 0;
    // The count is read again after every call: clients that join during the run are served.
    for (int i = 0; i < ary.C(); ++i) {
        CHandleSlot *pslot = ary[i];
        if (!pslot)
            continue;
        if (i != iLive) {
            ary[iLive] = pslot;
            ary[i] = nullptr;
        }
        pslot->m_iSlot = iLive++;
        if (!fPausedCameras) {
            pslot->Run();
            continue;
        }
        CBasic *pobj = pslot->POwner();
        if (pobj && pobj->ClassId() >= kcidCm && pobj->ClassId() <= kcidCmLast)
            static_cast<CCm *>(pobj)->UpdatePaused();
    }
    // A client that left during the run left a hole behind the live ones; drop the tail.
    while (ary.C() > iLive && !ary[ary.C() - 1])
        ary.RemoveAt(ary.C() - 1);
}

void CWorldManager::AddView(CView *pview)
{
    for (CView *p = m_pviewFirst; p; p = p->m_pviewNext)
        if (p == pview)
            return;
    pview->m_pviewNext = nullptr;
    CView **ppview = &m_pviewFirst;
    while (*ppview)
        ppview = &(*ppview)->m_pviewNext;
    *ppview = pview;
}

void CWorldManager::RemoveView(CView *pview)
{
    for (CView **ppview = &m_pviewFirst; *ppview; ppview = &(*ppview)->m_pviewNext) {
        if (*ppview == pview) {
            // A walk standing on the view's next word goes on from the word that held it.
            m_curchainView.OnUnlink(&pview->m_pviewNext, ppview, nullptr, nullptr);
            *ppview = pview->m_pviewNext;
            pview->m_pviewNext = nullptr;
            return;
        }
    }
}

void CWorldManager::RunEarlyFrameLists(bool fFull)
{
    // Script environments given up from here on survive this frame's collections.
    SpliceSweepCursorsReset();
    for (int iList = fFull ? 0 : 9; iList <= 9; ++iList)
        RunStageList(iList, false);
}

void CWorldManager::PreUpdateViews()
{
    WalkViews([](CView *pview) { pview->SavePreviousViewProjection(); });
}

void CWorldManager::RunLateFrameLists()
{
    WalkViews([](CView *pview) { pview->SavePreviousFrame(); });
    // A standing camera clock means the world is paused: only the camera modes' paused update.
    const bool fPaused = g_frameclock.m_aclk[CLOCKK_Unslowed].m_dt == 0.0f;
    for (int iList = 10; iList <= 13; ++iList)
        RunStageList(iList, fPaused && iList == kiStageListCamera);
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
    WalkViews([](CView *pview) {
        pview->UpdateCamera();
        pview->UpdateFocusCircle();
    });
    g_grfRenderViewMode = kgrfRenderViewModeDefault;
    CCm *pcm = m_pviewCur ? m_pviewCur->m_pcmActive : nullptr;
    if (pcm && pcm->ClassId() == kcidCmIntegrated &&
        static_cast<CCmIntegrated *>(pcm)->FIsThreatFramingZone())
        g_grfRenderViewMode = kgrfRenderViewModeThreatFraming;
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
    // A transition frame computes no palette: its registrations are dropped.
    if (m_bPresentationMode == kPresentationTransition) {
        ClearPaletteFrame();
        return;
    }
    StartLatePaletteJobs();
}

void CWorldManager::BeginFrameViews()
{
    WalkViews([this](CView *pview) {
        pview->m_levelReset = 0;
        if (m_bPresentationMode >= kPresentationGameplay)
            pview->m_fResetRequested = 0;
    });
}

int CWorldManager::EndFrame()
{
    return FinishPaletteFrame();
}
