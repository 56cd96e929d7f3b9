#include "ne/aicombat/awarenessmgr.h"
#include "ne/aijob/encounterdirector.h"
#include "ne/aijob/locosolver.h"
#include "ne/aijob/standoff.h"
#include "ne/anim/animframe.h"
#include "ne/camera/cameraframe.h"
#include "ne/camera/cm.h"
#include "ne/camera/cmintegrated.h"
#include "ne/camera/view.h"
#include "ne/character/awarenesspasses.h"
#include "ne/cine/moviemanager.h"
#include "ne/cine/polycutplayer.h"
#include "ne/cine/screenfade.h"
#include "ne/core/allocstack.h"
#include "ne/core/frameclock.h"
#include "ne/core/hashname.h"
#include "ne/damage/blackboardworldfacts.h"
#include "ne/damage/combatframepass.h"
#include "ne/environ/environfocus.h"
#include "ne/environ/renderparams.h"
#include "ne/environ/terrain.h"
#include "ne/mission/missionframe.h"
#include "ne/object/limitunspawn.h"
#include "ne/object/lodata.h"
#include "ne/object/objectframepasses.h"
#include "ne/online/onlineframe.h"
#include "ne/phys/breakfragment.h"
#include "ne/profile/gearmgr.h"
#include "ne/render/drawlist.h"
#include "ne/render/ndcrect.h"
#include "ne/render/renderclient.h"
#include "ne/render/rendersettings.h"
#include "ne/render/renderview.h"
#include "ne/render/viewfanout.h"
#include "ne/scene/lightmanager.h"
#include "ne/scene/loadingpulse.h"
#include "ne/scene/probemgr.h"
#include "ne/scene/scenerenderer.h"
#include "ne/scene/shadowmapmgr.h"
#include "ne/script/spliceenv.h"
#include "ne/skill/traitsourcesweep.h"
#include "ne/story/storyframe.h"
#include "ne/ui/hudregions.h"
#include "ne/ui/ui.h"
#include "ne/ui/uiframe.h"
#include "ne/ui/uiscreens.h"
#include "ne/world/assaultshape.h"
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
    ++m_cFrameBegun;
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
    if (!fFull)
        StoryPrePass();
    for (int iList = fFull ? 0 : 9; iList <= 9; ++iList) {
        if (iList == 0) {
            BlackboardWorldFactsUpdate();
            AwarenessTargetsUpdate();
            g_polycutplayer.TickFrame();
            // The fragment culls of this list measure against the farthest fragment kept last frame.
            ResetFragmentCullDistance();
            // Physics queries issued by the first two lists wait for their bundle.
            m_xp.SetQueryHold(true);
        } else if (iList == 1) {
            CombatFramePass();
        } else if (iList == 3) {
            CLocoSolver::PrePhase3Update();
            AwarenessWorldUpdate();
            CLocoSolver::FinishPrePhase3();
        } else if (iList == 6) {
            g_polycutplayer.TickStages();
        }
        RunStageList(iList, false);
        if (iList == 0) {
            CAwarenessManager::Update();
            CVolumeButtonManager::Update();
            CFocusTargetList::UpdateAll();
            StoryPrePass();
            WaypointSetRefresh();
            MissionFramePassB(fFull);
            StoryFramePass();
            g_encounterdirector.Update();
            CLocoSolver::UpdateAll();
            CLimitUnspawnManager::UpdateBudgets();
            GearFramePass();
            CGlintDistanceMonitor::UpdateAll();
            AnimationFramePass();
        } else if (iList == 1) {
            m_xp.SetQueryHold(false);
        } else if (iList == 3) {
            g_standoffhelper.Update();
        }
    }
    TraitSourceSweepFrameStep();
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
    if (!fPaused)
        CameraPrePass();
    MissionLateFramePass();
    for (int iList = 10; iList <= 13; ++iList)
        RunStageList(iList, fPaused && iList == kiStageListCamera);
    CLimitUnspawnManager::UpdateDistances();
    CAwarenessManager::UpdateDraft();
    CAwarenessManager::BroadcastHeroState();
    UpdateMovies(1);
    CLocoRequestList::Update();
    OnlineFramePass();
    UiFramePass();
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
    EnvironmentFocusRefresh(&g_screenfade.posFocus);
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
    if (fHold)
        RenderHold(true);
}

void CWorldManager::EnsureCurrentView()
{
    if (!m_pviewCur)
        m_pviewCur = new CView;
}

SViewFanout &CWorldManager::ViewFanout()
{
    if (!m_pfanout)
        m_pfanout = new SViewFanout;
    return *m_pfanout;
}

void CWorldManager::CollectViewRecords()
{
    const bool fPresented = m_bPresentationMode >= kPresentationGameplay;
    for (CShadowMapManager &mgr : g_ashadowmapmgr)
        mgr.SetPresented(fPresented);
    CRenderView *prviewMain = PMainViewRecord();
    m_aprviewFrame.m_c = 0;
    if (fPresented) {
        for (CShadowMapManager &mgr : g_ashadowmapmgr)
            mgr.PrepareMainViews(m_pviewFirst);
        g_probemgr.PrepareMainViews(m_pviewFirst);
        g_sceneRenderer.PrepareMainView();
    }
    m_aprviewFrame.Append(prviewMain);
    if (fPresented) {
        for (const CProbeManager::SCapture &capture : g_probemgr.m_acapture)
            if (capture.fDue && capture.prview)
                m_aprviewFrame.Append(capture.prview);
    }
    for (int i = 1; i < m_aprviewFrame.C(); ++i)
        m_aprviewFrame[i]->Prepare();
    if (m_bPresentationMode != kPresentationTransition && g_pextraviewset) {
        g_pextraviewset->Prepare();
        for (CRenderView *prview : g_pextraviewset->m_aprview)
            prview->Prepare();
    }
}

void CWorldManager::PrepareRender()
{
    EnsureCurrentView();
    const uint8_t mode = m_bPresentationMode;
    SViewFanout &fanout = ViewFanout();
    CRenderView *prviewMain = PMainViewRecord();
    prviewMain->m_pview = m_pviewFirst;
    prviewMain->Prepare();
    fanout.Reset();
    if (mode >= kPresentationGameplay)
        fanout.MainViewPreStep(prviewMain);

    g_sceneRenderer.PrepareFrameTargets();
    g_sceneRenderer.PrepareFrameConstants();
    g_lightManager.CopyLightRecords();
    // The screen-overlay state takes the frame's overlay colour from the resolved parameters.
    m_vecOverlayColor = ComputeFrameOverlayColor();
    // The environment's step: the terrain aims its clipmap draws.
    if (g_pterrain)
        g_pterrain->ScheduleClipmapUpdates();
    StepScreenFadeFrame(&g_screenfade, m_fCinematicPlaying != 0);
    fanout.Reset();
    g_fRenderReducedFrame = mode < kPresentationGameplay;

    CollectViewRecords();
    if (mode == kPresentationTransition)
        return;

    g_lightManager.PrepareMainViewLights();
    g_lightManager.CullMainViewLights();
    SExtraViewSet *pset = g_pextraviewset;
    if (pset)
        for (CRenderView *prview : pset->m_aprview)
            prview->RunStage(RenderStageOfViewKind(0));
    prviewMain->RunStage(RenderStageOfViewKind(0));
    if (mode == kPresentationGameplay)
        for (int i = 1; i < m_aprviewFrame.C(); ++i)
            m_aprviewFrame[i]->RunStage(RenderStageOfViewKind(m_aprviewFrame[i]->m_viewKind));

    // The shadow jobs wait for the views: each dependency is held while they are queued, and
    // the third fires only behind the second.
    for (CJobDependency &dep : fanout.m_adep)
        dep.AddCount(1);
    fanout.m_adep[2].AddCount(1);
    fanout.m_adep[1].AddDependent(&fanout.m_adep[2]);
    auto queueShadows = [](CRenderView *prview) {
        for (CShadowMapManager &mgr : g_ashadowmapmgr)
            mgr.QueueShadowJobs(prview);
    };
    if (mode == kPresentationGameplay)
        for (CRenderView *prview : m_aprviewFrame)
            queueShadows(prview);
    if (pset)
        for (CRenderView *prview : pset->m_aprview)
            queueShadows(prview);
    for (CJobDependency &dep : fanout.m_adep)
        dep.Release();

    if (mode == kPresentationGameplay) {
        fanout.DispatchViewJob(prviewMain);
        for (CShadowMapManager &mgr : g_ashadowmapmgr)
            mgr.FinishFrame();
    }
    if (pset)
        for (CRenderView *prview : pset->m_aprview)
            fanout.Hand(prview);
}

namespace {

// The definition kind of the loading screen's objects (the pack kind "Pulse").
constexpr int32_t kkindDefinitionPulse = 19;

// UI kinds whose screens may show over a cinematic or the loading screen.
const uint64_t kguikSagewindVoiceStatus = HashName("SagewindVoiceStatus");
const uint64_t kguikPauseMenu = HashName("PauseMenu");
const uint64_t kguikConfirmationPopup = HashName("ConfirmationPopup");
const uint64_t kguikMovieText = HashName("MovieText");
const uint64_t kguikSkipCutscene = HashName("SkipCutscene");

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

namespace {

// The UI screens that may show over a cinematic.
int CollectCinematicScreens(CBasic *apscreen[4])
{
    int c = 0;
    CUi *puiVoice = PActiveUiScreen(kguikSagewindVoiceStatus);
    if (puiVoice && puiVoice->m_fVisible)
        apscreen[c++] = puiVoice;
    CUi *puiPause = PActiveUiScreen(kguikPauseMenu);
    CUi *puiPopup = PActiveUiScreen(kguikConfirmationPopup);
    CUi *puiText = PActiveUiScreen(kguikMovieText);
    if (puiPause && puiPause->ClassId() >= kcidMenu && puiPause->ClassId() <= kcidMenuLast &&
        puiPause->m_fConfirmation && puiPopup && puiPopup->m_fVisible) {
        apscreen[c++] = puiPause;
        apscreen[c++] = puiPopup;
    } else if (puiText && puiText->m_fVisible && puiText->FIsShown()) {
        apscreen[c++] = puiText;
    }
    if (CUi *puiSkip = PActiveUiScreen(kguikSkipCutscene))
        apscreen[c++] = puiSkip;
    return c;
}

// Whether the object or one of its ancestors is one of the screens.
bool FInScreens(CBasic *pobj, CBasic *const *apscreen, int cScreen)
{
    for (CLo *plo = PLoFromBasic(pobj); plo; plo = plo->PParent())
        if (std::find(apscreen, apscreen + cScreen, plo) != apscreen + cScreen)
            return true;
    return false;
}

} // namespace

void CWorldManager::SubmitViews()
{
    CRenderView *prviewMain = PMainViewRecord();
    SViewFanout &fanout = ViewFanout();
    SExtraViewSet *pset = g_pextraviewset;
    RenderFrameBegin();
    g_lightManager.SetupMainViewLighting();
    if (pset)
        for (CRenderView *prview : pset->m_aprview)
            prview->Prepare();
    // The draw list's arrays lie in this frame; it closes after the list is gone.
    CAllocStackFrame frameDraw;
    CDrawList dl;
    if (m_bPresentationMode == kPresentationTransition) {
        // Between a cinematic and gameplay only the UI is drawn, and no palette is computed:
        // the frame's registrations are dropped.
        dl.Init(prviewMain);
        DrawClients(m_apclientDraw, &dl, FIsUiOwner);
        dl.Flush(prviewMain);
        prviewMain->Finish();
        fanout.Finish();
        ClearPaletteFrame();
        RecordViewPasses(prviewMain);
        return;
    }
    g_lightManager.SubmitMainViewLights();
    g_probemgr.SubmitMainView();
    dl.Init(prviewMain);
    if (m_fCinematicPlaying) {
        CBasic *apscreen[4];
        const int cScreen = CollectCinematicScreens(apscreen);
        if (cScreen > 0)
            DrawClients(m_apclientDraw, &dl,
                        [&](CBasic *powner) { return FInScreens(powner, apscreen, cScreen); });
        g_sceneRenderer.RecordPass(kScenePassCinematic);
    } else if (!g_loadingpulse.FShown()) {
        auto fAll = [](CBasic *) { return true; };
        DrawClients(m_apclientPreDraw, &dl, fAll);
        for (CShadowMapManager &mgr : g_ashadowmapmgr)
            mgr.FlushFrameList();
        g_sceneRenderer.RecordPass(kScenePassNormal);
        DrawClients(m_apclientDraw, &dl, fAll);
    } else {
        // Over the loading screen: its own objects and the co-op voice status.
        CUi *puiVoice = PActiveUiScreen(kguikSagewindVoiceStatus);
        CBasic *pobjVoice = puiVoice && puiVoice->m_fVisible ? puiVoice : nullptr;
        DrawClients(m_apclientDraw, &dl, [pobjVoice](CBasic *powner) {
            const CLo *plo = PLoFromBasic(powner);
            return (plo && DefinitionKind(plo->m_pdata) == kkindDefinitionPulse) ||
                   (pobjVoice && powner == pobjVoice);
        });
        g_sceneRenderer.RecordPass(kScenePassLoading);
    }
    dl.Flush(prviewMain);
    g_sceneRenderer.FinishFrame();
    for (CRenderView *prview : m_aprviewFrame)
        prview->Finish();
    if (pset)
        for (CRenderView *prview : pset->m_aprview)
            prview->Finish();
    StartLatePaletteJobs();
    fanout.Finish();
    RecordViewPasses(prviewMain);
    StepsVisibilityUpdate();
}

void CWorldManager::BeginFrameViews()
{
    WalkViews([this](CView *pview) {
        pview->m_levelReset = 0;
        if (m_bPresentationMode >= kPresentationGameplay)
            pview->m_fResetRequested = 0;
    });
    for (CShadowMapManager &mgr : g_ashadowmapmgr)
        mgr.ResetFrame();
    for (CRenderView *prview : m_aprviewFrame)
        prview->FinishFrame();
    m_aprviewFrame.m_c = 0;
    EnvironmentClearFocusRequests();
    ResetClipmapUpdates();
}

int CWorldManager::EndFrame()
{
    // The assault-shape evaluation may still run on a worker: the frame ends with it done.
    g_assaultshapemgr.WaitForJob();
    const int cRegistered = FinishPaletteFrame();
    RenderFrameEnd();
    return cRegistered;
}
