#include "ne/camera/cm.h"
#include "ne/camera/cmintegrated.h"
#include "ne/camera/view.h"
#include "ne/cine/moviemanager.h"
#include "ne/cine/polycutplayer.h"
#include "ne/cine/screenfade.h"
#include "ne/core/frameclock.h"
#include "ne/render/drawlist.h"
#include "ne/render/ndcrect.h"
#include "ne/render/renderclient.h"
#include "ne/render/rendersettings.h"
#include "ne/render/renderview.h"
#include "ne/scene/loadingpulse.h"
#include "ne/script/spliceenv.h"
#include "ne/ui/hudregions.h"
#include "ne/ui/ui.h"
#include "ne/world/paletteupload.h"
#include "ne/world/worldmgr.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>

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
    for (int iList = fFull ? 0 : 9; iList <= 9; ++iList) {
        if (iList == 0) {
            g_polycutplayer.TickFrame();
            // Physics queries issued by the first two lists wait for their bundle.
            m_xp.SetQueryHold(true);
        } else if (iList == 6) {
            g_polycutplayer.TickStages();
        }
        RunStageList(iList, false);
        if (iList == 1)
            m_xp.SetQueryHold(false);
    }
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
    UpdateMovies(1);
}

void CWorldManager::FitViewToUiRegions()
{
    CView *pviewMain = m_pviewFirst;
    if (!pviewMain)
        return;
    const std::vector<SHudRegionItem> &aitem = g_hudregions.m_aitem;
    if (aitem.empty()) {
        pviewMain->ClearCrop();
        return;
    }
    SHudRegionItem rc = aitem[0];
    for (const SHudRegionItem &item : aitem) {
        rc.xMin = std::min(rc.xMin, item.xMin);
        rc.yMin = std::min(rc.yMin, item.yMin);
        rc.xMax = std::max(rc.xMax, item.xMax);
        rc.yMax = std::max(rc.yMax, item.yMax);
    }
    const int32_t cx = std::max(1, g_sizeBackBuffer.cx);
    const int32_t cy = std::max(1, g_sizeBackBuffer.cy);
    // HUD units are those of a 1080-line screen as wide as the back buffer's aspect makes it.
    const float sx = 2.0f / (float(cx) * 1080.0f / float(cy));
    const float aflNdc[4] = {std::clamp(rc.xMin * sx, -1.0f, 1.0f), std::clamp(rc.yMin / 540.0f, -1.0f, 1.0f),
                             std::clamp(rc.xMax * sx, -1.0f, 1.0f),
                             std::clamp(rc.yMax / 540.0f, -1.0f, 1.0f)};
    float aflPx[4];
    NdcRectToPixelRect(aflNdc, cx, cy, aflPx);
    // Outward to even pixels: the crop must not cut a 2x2 quad of the half-resolution passes.
    aflPx[0] = 2.0f * std::floor(aflPx[0] * 0.5f);
    aflPx[1] = 2.0f * std::floor(aflPx[1] * 0.5f);
    aflPx[2] = 2.0f * std::ceil(aflPx[2] * 0.5f);
    aflPx[3] = 2.0f * std::ceil(aflPx[3] * 0.5f);
    float aflCrop[4];
    PixelRectToNdcRect(aflPx, cx, cy, aflCrop);
    aflCrop[0] = -1.0f;
    aflCrop[2] = 1.0f;
    if (aflCrop[1] <= -1.0f && aflCrop[3] >= 1.0f)
        pviewMain->ClearCrop();
    else
        pviewMain->SetCrop(aflCrop);
}

void CWorldManager::UpdatePresentationMode()
{
    constexpr int32_t kstatePolycutLastFrame = 2;
    const bool fCinematic = FIsMovieShowing() && g_polycutplayer.m_state != kstatePolycutLastFrame;
    m_fCinematicPlaying = fCinematic ? 1 : 0;
    if (g_loadingpulse.FShown() || fCinematic)
        m_bPresentationMode = kPresentationCinematic;
    else if (fCinematic != g_screenfade.fCinematic)
        m_bPresentationMode = kPresentationTransition; // the frame in which a cinematic ends
    else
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
    StepScreenFadeFrame(&g_screenfade, m_fCinematicPlaying != 0);
}

namespace {

// Draws the live clients of a list that pass fDraw(owner).
template <class FnDraw> void DrawClients(const CAry<CRenderClient *> &apclient, CDrawList *pdl, FnDraw fDraw)
{
    for (CRenderClient *pclient : apclient) {
        if (pclient && fDraw(pclient->POwner()))
            pclient->Draw(pdl);
    }
}

bool FIsUiOwner(CBasic *pobj)
{
    return pobj && pobj->ClassId() >= kcidUi && pobj->ClassId() <= kcidUiLast;
}

} // namespace

CRenderView *CWorldManager::PMainViewRecord()
{
    if (!m_prviewMain)
        m_prviewMain = new CRenderView;
    return m_prviewMain;
}

void CWorldManager::AddRenderClient(CRenderClient *pclient, bool fPreDraw)
{
    CAry<CRenderClient *> &apclient = fPreDraw ? m_apclientPreDraw : m_apclientDraw;
    if (!pclient ||
        (pclient->m_iSlot >= 0 && pclient->m_iSlot < apclient.C() && apclient[pclient->m_iSlot] == pclient))
        return;
    pclient->m_iSlot = apclient.C();
    apclient.Append(pclient);
}

void CWorldManager::RemoveRenderClient(CRenderClient *pclient, bool fPreDraw)
{
    CAry<CRenderClient *> &apclient = fPreDraw ? m_apclientPreDraw : m_apclientDraw;
    if (!pclient || pclient->m_iSlot < 0 || pclient->m_iSlot >= apclient.C() ||
        apclient[pclient->m_iSlot] != pclient)
        return;
    apclient[pclient->m_iSlot] = nullptr;
    pclient->m_iSlot = -1;
    while (apclient.C() > 0 && !apclient[apclient.C() - 1])
        apclient.RemoveAt(apclient.C() - 1);
}

void CWorldManager::SubmitViews()
{
    CRenderView *prviewMain = PMainViewRecord();
    CDrawList dl;
    dl.Init(prviewMain);
    if (m_bPresentationMode == kPresentationTransition) {
        // Between a cinematic and gameplay only the UI is drawn, and no palette is computed:
        // the frame's registrations are dropped.
        DrawClients(m_apclientDraw, &dl, FIsUiOwner);
        dl.Flush(prviewMain);
        ClearPaletteFrame();
        return;
    }
    if (m_fCinematicPlaying) {
        // The UI screens that may show over a cinematic are not tracked yet: none is drawn.
    } else if (!g_loadingpulse.FShown()) {
        auto fAll = [](CBasic *) { return true; };
        DrawClients(m_apclientPreDraw, &dl, fAll);
        DrawClients(m_apclientDraw, &dl, fAll);
    }
    dl.Flush(prviewMain);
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
