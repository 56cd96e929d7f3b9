#include "ne/world/warprequest.h"

#include "ne/character/hero.h"
#include "ne/character/step.h"
#include "ne/cine/cinematicplayer.h"
#include "ne/cine/movie.h"
#include "ne/cine/moviemanager.h"
#include "ne/cine/screenfade.h"
#include "ne/coop/netsession.h"
#include "ne/converse/installmgr.h"
#include "ne/core/frameclock.h"
#include "ne/core/hashname.h"
#include "ne/core/identity.h"
#include "ne/core/language.h"
#include "ne/environ/environment.h"
#include "ne/environ/framecut.h"
#include "ne/environ/terrain.h"
#include "ne/environ/terrainfocus.h"
#include "ne/file/famgr.h"
#include "ne/file/pack.h"
#include "ne/file/packpager.h"
#include "ne/file/packreq.h"
#include "ne/file/packset.h"
#include "ne/file/packticket.h"
#include "ne/file/regionpackset.h"
#include "ne/file/texman.h"
#include "ne/gfx/pipelinebuilder.h"
#include "ne/gfx/workqueue.h"
#include "ne/input/joy.h"
#include "ne/input/usermgr.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/natives/titleworld.h"
#include "ne/nav/pathmgr.h"
#include "ne/object/categorysearch.h"
#include "ne/object/objectgroup.h"
#include "ne/online/netconfig.h"
#include "ne/online/networkpacks.h"
#include "ne/profile/playerprofile.h"
#include "ne/reflect/classrec.h"
#include "ne/scene/loadingpulse.h"
#include "ne/sound/worldsound.h"
#include "ne/script/signalargs.h"
#include "ne/script/signalhub.h"
#include "ne/sound/soundstatepusher.h"
#include "ne/story/storyframe.h"
#include "ne/world/proxysite.h"
#include "ne/world/systemicmgr.h"
#include "ne/world/worldmgr.h"

#include <cmath>

namespace {

constexpr uint32_t kargbBlack = 0xff000000; // opaque black, alpha in the top byte
constexpr float kdtFade = 0.5f;             // seconds
constexpr int32_t kSignalPipelineProgress = 260;
constexpr int kiFactorWarp = 9;
constexpr int32_t kcFrameLateWait = 2;
constexpr int32_t kkindPackText = 7;
constexpr int32_t kkindPackAudio = 21;
constexpr int32_t kstatePackRelease = 0;
constexpr int32_t kPriorityLanguagePack = 31;
constexpr int32_t kbuildModeTitle = 1;
constexpr int32_t kbuildModeWorld = 2;
constexpr int32_t kstateNoSession = 3; // the co-op session's connection state outside a session
constexpr uint64_t kgrfPackGroupMissionWorld = 0x20000000;
constexpr int32_t kslotMissionWorldPack = 29;
constexpr int32_t kstateEntryLoaded = 6;
constexpr int32_t kkindKeyTaskGraph = 1; // the task graph's online-configuration keys

const char *const kapszWarpState[WARPSTATE_Max] = {
    "Pending",
    "Start",
    "HideScreen",
    "UnloadStart",
    "UnloadHero",
    "UnloadRestWorld",
    "WaitForNetConnection",
    "LoadPackManifest",
    "WaitForTCSQuery",
    "LoadStory",
    "ResolveCheckpoint",
    "ResolveWorld",
    "FinishInstall",
    "LangCheck",
    "LangAbortPulse",
    "LangUnloadText",
    "LangLoadText",
    "LangCheckAudio",
    "LangUnloadAudio",
    "LangLoadAudio",
    "PlayMovieDuringWarp",
    "SyncPackManifest",
    "WaitForNetworkPacks",
    "LoadNetworkPacks",
    "LoadWorld",
    "SpawnHero",
    "LoadRequiredPacks",
    "SpawnMissionWorld",
    "SpawnMission",
    "WaitForNetPosition",
    "LoadRegion",
    "SetTransforms",
    "StartMission",
    "WaitForTerrainDraw",
    "WaitForPathManager",
    "WaitForCharacterPacks",
    "WaitForPipelines",
    "WaitForTextures",
    "WaitForClientsReady",
    "WaitForCoopChecks",
    "WaitForUserInput",
    "Settle",
    "Release",
    "Done",
};

bool FPackLoadsIdle()
{
    return g_packset.GetLoadsInFlight() == 0;
}

// Starts a language-pack ticket for the pack of that name: released (state 0) or loaded.
bool FStartLanguageTicket(CAry<CPackTicket *> *paryticket, const CStr &strName, int32_t kind, bool fLoad)
{
    // Only a pack the set knows is released; a pack to load is made when missing.
    CBasic *pbasicPack = nullptr;
    if (CPack *ppackKnown = g_packset.PPackFind(uint64_t(HashName(strName.Psz()))))
        TakeObjectRef(&pbasicPack, ppackKnown);
    else if (fLoad)
        pbasicPack = PPackFindOrCreate(&g_packset, strName.Psz(), kind);
    if (!pbasicPack)
        return false;
    CPackTicket *pticket = PPackTicketNew(&g_packset, static_cast<CPack *>(pbasicPack),
                                          fLoad ? kstatePackSpawned : kstatePackRelease, kusFaClockOrigin,
                                          kPriorityLanguagePack);
    DropObjectRef(&pbasicPack);
    if (!pticket)
        return false;
    paryticket->AppendPtr(pticket);
    return true;
}

// True once the first ticket has its result; then every ticket is released.
bool FLanguageTicketsDone(CAry<CPackTicket *> *paryticket)
{
    if (!paryticket->FEmpty() && (*paryticket)[0]->m_result == CPackTicket::kResultPending)
        return false;
    for (CPackTicket *&pticket : *paryticket)
        ReleasePackTicket(&pticket);
    paryticket->m_c = 0;
    return true;
}

int PipelinePercent()
{
    const CPipelineBuilder &builder = g_pipelinebuilder;
    const int cTotal = builder.m_cWaiting + builder.m_cBuilding + builder.m_cFinished;
    if (cTotal <= 0)
        return 100;
    return int((1.0 - double(builder.m_cWaiting + builder.m_cBuilding) / cTotal) * 100.0 + 0.5);
}

void FirePipelineProgress(int percent)
{
    CSignalArgs args;
    args.args[args.count++].AssignInt(percent);
    FireSignal(&g_signalhub, kSignalPipelineProgress, &args);
}

} // namespace

void (*CWarpRequest::s_pfnStateEntered)(const CWarpRequest *, int32_t) = nullptr;

void CopySpawnRecord(SSpawnRecordList *pdst, const SSpawnRecordList &src)
{
    // A damaged count must not run past the list's room.
    pdst->c = src.c < 0 ? 0 : (src.c > SSpawnRecordList::kcMax ? SSpawnRecordList::kcMax : src.c);
    for (int i = 0; i < pdst->c; ++i)
        pdst->arec[i] = src.arec[i];
}

CWarpRequest::CWarpRequest(const SWarpParams &params, const SWarpOptions &options)
    : m_params(params), m_grf(options.grf), m_grf2(options.grf2), m_activity(options.activity)
{
    m_priority = 0;
    m_pfnCallback = options.pfnCallback;
    m_arg = options.arg;
    m_bCallback = options.bCallback;
    SetObjectLink(options.pbasicLink);
    // The request's own copy never asks to be let in again.
    m_params.iReload = -1;
    m_params.strReload = CStr();
    TakeObjectRef(reinterpret_cast<CBasic **>(&m_pmovieWarp), options.pmovie);
    m_stampMissionCache = -1;
    if (!g_gamestate.FIsSagewindMode() && g_pHero && FClassIdIsA(g_pHero->ClassId(), kcidStep)) {
        static_cast<CStep *>(g_pHero)->TraitHoldTake();
        m_fHeroTraitHold = 1;
    }
}

CWarpRequest::~CWarpRequest()
{
    delete m_pscope;
    if (m_fHeroTraitHold && g_pHero && FClassIdIsA(g_pHero->ClassId(), kcidStep))
        static_cast<CStep *>(g_pHero)->TraitHoldRelease();
    delete[] m_aunload;
    while (SDeferredCoopEvent *pev = m_pevDeferred) {
        m_pevDeferred = pev->pNext;
        delete pev;
    }
    DropObjectRef(reinterpret_cast<CBasic **>(&m_ppusherLoading));
    ReleaseJoy();
    if (m_fPathBatchOpen)
        g_pathmanager.EndRequestBatch();
    for (CPackTicket *&pticket : m_arypackhLang)
        ReleasePackTicket(&pticket);
    m_skipMovie.Withdraw();
    DropObjectRef(reinterpret_cast<CBasic **>(&m_ploHeroSite));
    DropObjectRef(reinterpret_cast<CBasic **>(&m_pmovieWarp));
    DropObjectRef(reinterpret_cast<CBasic **>(&m_pmovieStory));
    DropObjectRef(&m_ppolycutStory);
}

const char *CWarpRequest::StateName(int32_t state)
{
    if (state == WARPSTATE_Nil)
        return "Nil";
    if (state < 0 || state >= WARPSTATE_Max)
        return "<invalid>";
    return kapszWarpState[state];
}

const char *CWarpRequest::GetStateName() const
{
    return StateName(m_state);
}

void CWarpRequest::SetViewReset(int32_t level, const SVec4 &vecLook)
{
    m_params.viewResetLevel = level;
    m_params.vecViewReset = vecLook;
}

double CWarpRequest::SecondsInState() const
{
    const int64_t ticks = CFrameClock::s_links.pfnCounter() - m_ticksState;
    return double(ticks) / double(CFrameClock::s_qpcPerSecond);
}

void CWarpRequest::AcquirePackBits(uint64_t mask)
{
    const uint64_t grfNew = mask & ~m_grfPackHeld;
    if (!grfNew)
        return;
    m_grfPackHeld |= grfNew;
    if (grfNew & m_grfKeep)
        g_packpager.AcquireWantBits(grfNew & m_grfKeep);
    if (grfNew & ~m_grfKeep)
        g_packpager.AcquireSubBits(grfNew & ~m_grfKeep);
}

void CWarpRequest::ReleasePackBits(uint64_t mask)
{
    const uint64_t grf = mask & m_grfPackHeld;
    if (!grf)
        return;
    if (grf & m_grfKeep)
        g_packpager.ReleaseWantBits(grf & m_grfKeep);
    if (grf & ~m_grfKeep)
        g_packpager.ReleaseSubBits(grf & ~m_grfKeep);
    m_grfPackHeld &= ~grf;
}

void CWarpRequest::GiveBackWarpCounter()
{
    if (!(m_grfHold & kholdWarpCounter))
        return;
    CategorySearch::RemovePendingUser();
    g_worldmgr.LowerWarpCounter();
    m_grfHold &= ~kholdWarpCounter;
    // The terrain skipped its requests while held; it asks for the new focus's tiles now.
    if (g_pterrain)
        g_pterrain->UpdateTileRequests();
}

void CWarpRequest::ReleaseJoy()
{
    ::ReleaseJoy(m_pjoy);
    m_pjoy = nullptr;
}

void CWarpRequest::ExitAction(int32_t state)
{
    switch (state) {
    case WARPSTATE_Start:
        if (m_grf & kgrfWarpPackageChange)
            m_grf |= kgrfWarpFullReload | kgrfWarpReevaluate;
        CategorySearch::AddPendingUser();
        g_worldmgr.RaiseWarpCounter();
        m_grfHold |= kholdWarpCounter;
        break;
    case WARPSTATE_ResolveCheckpoint:
        TrackDestination();
        break;
    case WARPSTATE_FinishInstall:
    case WARPSTATE_WaitForUserInput:
        ReleaseJoy();
        break;
    case WARPSTATE_PlayMovieDuringWarp:
        if (m_pmovieWarp && !(m_grf2 & kgrf2WarpMovieNotToUi))
            m_skipMovie.Hand(m_pmovieWarp);
        break;
    case WARPSTATE_WaitForTerrainDraw:
        if (m_fPathBatchOpen) {
            g_pathmanager.EndRequestBatch();
            m_fPathBatchOpen = 0;
        }
        break;
    case WARPSTATE_Settle:
        GiveBackWarpCounter();
        break;
    default:
        break;
    }
}

void CWarpRequest::SetState(int32_t stateWanted)
{
    while (stateWanted != m_state) {
        ExitAction(m_state);
        m_state = stateWanted;
        m_ticksState = CFrameClock::s_links.pfnCounter();
        if (m_state >= WARPSTATE_StartMission && m_cFrameFirstLate < 0)
            m_cFrameFirstLate = int32_t(g_worldmgr.m_cFrameBegun);
        if (s_pfnStateEntered)
            s_pfnStateEntered(this, m_state);
        stateWanted = EnterAction(m_state);
    }
}

int32_t CWarpRequest::EnterAction(int32_t state)
{
    const int32_t stateNext = state + 1;
    const bool fFull = (m_grf & kgrfWarpFullReload) != 0;
    CStr strName; // a language pack's name
    switch (state) {
    case WARPSTATE_Start:
        return OnStart();
    case WARPSTATE_HideScreen:
        if (m_grf & kgrfWarpNoFade)
            return stateNext;
        CScreenFade::FadeTo(&g_screenfade, (m_grf & kgrfWarpFadeNow) ? 0.0f : kdtFade, kargbBlack);
        m_grfHold |= kholdCovered | kholdFaded;
        return state;
    case WARPSTATE_UnloadStart:
        return OnUnloadStart();
    case WARPSTATE_UnloadHero:
        ObjectGroup::Release();
        AcquirePackBits(kgrfPackGroupHero);
        g_packpager.Update();
        return state;
    case WARPSTATE_UnloadRestWorld:
        g_loadingpulse.Abort();
        return state;
    case WARPSTATE_LoadPackManifest:
        if (FIsInTitleWorldOrLoading())
            g_loadingpulse.RequestShow();
        if (fFull) {
            const CStr &strManifest = m_params.strSprigName.Cch() ? m_params.strSprigName : m_params.strWorldName;
            g_packset.LoadManifest(strManifest.Psz());
            return state;
        }
        return stateNext;
    case WARPSTATE_LoadStory:
        return OnLoadStory();
    case WARPSTATE_ResolveCheckpoint:
        // The destination's tasks are resolved only outside a session's client role.
        return g_netsession.GetConnectionState() == kstateNoSession ? OnResolveCheckpoint() : stateNext;
    case WARPSTATE_ResolveWorld:
        return OnResolveWorld();
    case WARPSTATE_FinishInstall:
        OnFinishInstall();
        return state;
    case WARPSTATE_LangCheck:
        m_languageTextOld = g_gametextlanguage.m_languageText;
        m_languageAudioOld = g_gametextlanguage.m_languageVoice;
        g_gametextlanguage.Resolve();
        if (g_gametextlanguage.m_languageText != m_languageTextOld || (m_grf & kgrfWarpReloadLanguages))
            return WARPSTATE_LangAbortPulse;
        return WARPSTATE_LangCheckAudio;
    case WARPSTATE_LangAbortPulse:
        g_loadingpulse.Abort();
        return state;
    case WARPSTATE_LangUnloadText:
        FormatTextLangName(&strName, m_languageTextOld);
        return FStartLanguageTicket(&m_arypackhLang, strName, kkindPackText, false) ? state : stateNext;
    case WARPSTATE_LangLoadText:
        FormatTextLangName(&strName, g_gametextlanguage.m_languageText);
        return FStartLanguageTicket(&m_arypackhLang, strName, kkindPackText, true) ? state : stateNext;
    case WARPSTATE_LangCheckAudio:
        if (g_gametextlanguage.m_languageVoice == m_languageAudioOld && !(m_grf & kgrfWarpReloadLanguages))
            return WARPSTATE_PlayMovieDuringWarp;
        return stateNext;
    case WARPSTATE_LangUnloadAudio:
        FormatAudioLangName(&strName, m_languageAudioOld);
        return FStartLanguageTicket(&m_arypackhLang, strName, kkindPackAudio, false) ? state : stateNext;
    case WARPSTATE_LangLoadAudio:
        ReloadLocalizedSoundArchive((m_grf & kgrfWarpReloadLanguages) != 0);
        FormatAudioLangName(&strName, g_gametextlanguage.m_languageVoice);
        return FStartLanguageTicket(&m_arypackhLang, strName, kkindPackAudio, true) ? state : stateNext;
    case WARPSTATE_PlayMovieDuringWarp:
        // No resolved task carries a warp movie of its own; the options' movie plays.
        return m_pmovieWarp ? state : stateNext;
    case WARPSTATE_LoadNetworkPacks:
        if (!fFull)
            return stateNext;
        ReleasePackBits(0x80000000ull);
        g_networkpacks.RequestListed();
        g_packpager.Update();
        return state;
    case WARPSTATE_LoadWorld:
        return OnLoadWorld();
    case WARPSTATE_SpawnHero: {
        ObjectGroup::Update();
        DropObjectRef(reinterpret_cast<CBasic **>(&m_ploHeroSite));
        CHeroSite *psite = PFindHeroSite(PickHeroSiteId());
        TakeObjectRef(reinterpret_cast<CBasic **>(&m_ploHeroSite), psite);
        if (!fFull)
            return stateNext;
        ReleasePackBits(kgrfPackGroupHero);
        if (psite)
            ObjectGroup::Refresh(uint64_t(psite->SiteName()));
        else
            ObjectGroup::Release();
        g_packpager.Update();
        return state;
    }
    case WARPSTATE_LoadRequiredPacks:
        ReleasePackBits(0x800100ull);
        g_regionpackset.RequestNearFocus();
        g_packpager.Update();
        return state;
    case WARPSTATE_SpawnMissionWorld: {
        if (m_fAbort || !fFull)
            return stateNext;
        ReleasePackBits(kgrfPackGroupMissionWorld);
        if (CPackReq *preqLevel = g_worldmgr.m_preqWorld) {
            for (const CStr &strPack : g_taskgraphmgr.m_astrLevelPack) {
                if (strPack.FEmpty())
                    continue;
                PNetConfigManager()->RegisterKey(kkindKeyTaskGraph, strPack.Psz());
                const int32_t i = g_packpager.AddReqEntry(preqLevel, uint64_t(HashName(strPack.Psz())),
                                                          kslotMissionWorldPack);
                if (i >= 0)
                    g_packpager.SetEntryMode(preqLevel, i, kstateEntryLoaded);
            }
        }
        // Someone else keeping the mission world's packs out means there is nothing to wait for.
        const uint64_t grfGroups = g_packpager.m_grfBlock | g_packpager.m_grfKeepOnly;
        return (grfGroups & kgrfPackGroupMissionWorld) ? stateNext : state;
    }
    case WARPSTATE_SpawnMission:
        if (m_fAbort || !fFull)
            return stateNext;
        ReleasePackBits(0x700000200ull);
        g_packpager.Update();
        return state;
    case WARPSTATE_LoadRegion:
        OnLoadRegion();
        return state;
    case WARPSTATE_SetTransforms:
        OnSetTransforms();
        return stateNext;
    case WARPSTATE_StartMission:
        // The story starts itself once it has a hero; a warp without paths has nothing to wait for.
        return stateNext;
    case WARPSTATE_WaitForPathManager:
        SpawnPathManagerObjects();
        g_regionpackset.RequestNearFocus();
        g_packpager.Update();
        return FPackLoadsIdle() ? stateNext : state;
    case WARPSTATE_WaitForPipelines:
        if (!FIsInTitleWorldOrLoading())
            FirePipelineProgress(0);
        return state;
    case WARPSTATE_WaitForTextures:
        return (g_pterrain && g_pterrain->FHasPendingTiles()) && g_worldmgr.m_fTextureWait ? state : stateNext;
    case WARPSTATE_WaitForCoopChecks:
        if (m_fRunCoopChecks) {
            // Without an online worker the check runs at once.
            RunCommunicationCheck(this);
            return state;
        }
        return stateNext;
    case WARPSTATE_WaitForUserInput:
        if (m_grf & kgrfWarpStopForUser) {
            static constexpr int32_t s_abtnk[] = {50};
            ReleaseJoy();
            m_pjoy = PJoyNewWithMask(&g_usermgr, GetMainUserId(), 26, s_abtnk, 1, nullptr, 0);
            return state;
        }
        return stateNext;
    case WARPSTATE_Settle: {
        g_environment.RemoveRegion(m_idRegion);
        m_idRegion = -1;
        g_installmgr.ResetWait(&g_installmgr.m_waitWarp, 1.0f);
        g_loadingpulse.RequestHide();
        m_grfHold &= ~kholdCovered;
        SetFrameCutFlag();
        const bool fPulseDone = g_loadingpulse.m_state == 0 || g_loadingpulse.m_state == 5;
        const bool fMovieDone = !m_pmovieWarp || m_pmovieWarp->FIsFinishedOrFailed();
        return fPulseDone && fMovieDone ? stateNext : state;
    }
    case WARPSTATE_Release:
        OnRelease();
        return state;
    case WARPSTATE_Done:
        OnDone();
        return state;
    default:
        // Pending, the waits without an entry action, and the states whose work is all per frame.
        return state;
    }
}

bool CWarpRequest::FrameWork()
{
    const int32_t stateBefore = m_state;
    const int32_t stateNext = m_state + 1;
    switch (m_state) {
    case WARPSTATE_Pending:
        SetState(WARPSTATE_Start);
        break;
    case WARPSTATE_Start:
    case WARPSTATE_ResolveCheckpoint:
    case WARPSTATE_SyncPackManifest:
        SetState(stateNext);
        break;
    case WARPSTATE_HideScreen:
        if (CScreenFade::State(&g_screenfade) == CScreenFade::kstateCovered)
            SetState(stateNext);
        break;
    case WARPSTATE_UnloadStart:
    case WARPSTATE_UnloadHero:
        if (FPackLoadsIdle() && g_cinematicplayer.FIsIdle())
            SetState(stateNext);
        break;
    case WARPSTATE_UnloadRestWorld:
        if (UpdateUnloadRestWorld())
            SetState(m_fUnloadOnly ? WARPSTATE_Release : stateNext);
        break;
    case WARPSTATE_WaitForNetConnection:
        if (UpdateWaitForNetConnection())
            SetState(stateNext);
        break;
    case WARPSTATE_LoadPackManifest: {
        const uint8_t stateManifest = g_packset.PollManifest();
        if (stateManifest == kstateManifestParsing || stateManifest == kstateManifestIdle)
            SetState(stateNext);
        break;
    }
    case WARPSTATE_WaitForTCSQuery:
        if (UpdateWaitForTCSQuery())
            SetState(stateNext);
        break;
    case WARPSTATE_LoadStory:
        if (UpdateLoadStory())
            SetState((m_grf & kgrfWarpHostWorldName) ? WARPSTATE_Done : stateNext);
        break;
    case WARPSTATE_FinishInstall:
        UpdateFinishInstall();
        break;
    case WARPSTATE_LangCheck:
        SetState(WARPSTATE_LangCheckAudio);
        break;
    case WARPSTATE_LangAbortPulse:
        if (g_loadingpulse.m_state == CLoadingPulse::kstateHidden)
            SetState(stateNext);
        break;
    case WARPSTATE_LangUnloadText:
    case WARPSTATE_LangUnloadAudio:
    case WARPSTATE_LangLoadAudio:
        if (FLanguageTicketsDone(&m_arypackhLang))
            SetState(stateNext);
        break;
    case WARPSTATE_LangLoadText:
        if (FLanguageTicketsDone(&m_arypackhLang)) {
            if (m_grfHold & kholdCovered)
                g_loadingpulse.RequestShow();
            SetState(stateNext);
        }
        break;
    case WARPSTATE_PlayMovieDuringWarp:
        if (m_pmovieWarp) {
            if (m_pmovieWarp->m_state < 1)
                break;
            g_moviemanager.Play(m_pmovieWarp);
        }
        SetState(stateNext);
        break;
    case WARPSTATE_WaitForNetworkPacks:
        if (UpdateWaitForNetworkPacks())
            SetState(stateNext);
        break;
    case WARPSTATE_LoadNetworkPacks:
        if (m_fAbort || g_networkpacks.FAllFinished())
            SetState(stateNext);
        break;
    case WARPSTATE_LoadWorld:
        if (UpdateLoadWorld())
            SetState(stateNext);
        break;
    case WARPSTATE_SpawnHero: {
        const CPackReq *preqGroup = ObjectGroup::PHeroSiteReq();
        if (preqGroup && !preqGroup->FAllEntriesLoaded())
            break;
        if (m_ploHeroSite) {
            auto *psite = static_cast<CHeroSite *>(m_ploHeroSite);
            SpawnFromSiteDefinition(psite, psite->PData(), true);
        }
        m_fHeroTraitHold = 0; // the new hero carries no hold
        SetState(stateNext);
        break;
    }
    case WARPSTATE_SpawnMission:
        if (m_fAbort) {
            SetState(stateNext);
        } else if (FPackLoadsIdle()) {
            SpawnMissionObjects();
            SetState(stateNext);
        }
        break;
    case WARPSTATE_SpawnMissionWorld:
        if (m_fAbort || !g_worldmgr.m_preqWorld || g_worldmgr.m_preqWorld->FAllEntriesLoaded())
            SetState(stateNext);
        break;
    case WARPSTATE_LoadRequiredPacks:
    case WARPSTATE_LoadRegion:
    case WARPSTATE_WaitForPathManager:
        if (m_fAbort || FPackLoadsIdle())
            SetState(stateNext);
        break;
    case WARPSTATE_WaitForNetPosition:
        UpdateWaitForNetPosition();
        break;
    case WARPSTATE_StartMission:
        SetState(stateNext);
        break;
    case WARPSTATE_WaitForTerrainDraw: {
        const bool fWantBatch = (m_grfHold & kholdFaded) && !g_worldmgr.m_fPathSwitch;
        if (fWantBatch && !m_fPathBatchOpen) {
            g_pathmanager.BeginRequestBatch();
            m_fPathBatchOpen = 1;
        } else if (!fWantBatch && m_fPathBatchOpen) {
            g_pathmanager.EndRequestBatch();
            m_fPathBatchOpen = 0;
        }
        const float *afl = PTerrainFocusPos();
        const SVec4 pos = afl ? SVec4{afl[0], afl[1], afl[2], 0} : SVec4{0, 0, 0, 0};
        if (g_pathmanager.BuildPathBetween(SVec4{pos.x, pos.y, pos.z, pos.z}))
            SetState(stateNext);
        break;
    }
    case WARPSTATE_WaitForCharacterPacks:
        if (int32_t(g_worldmgr.m_cFrameBegun) - m_cFrameFirstLate < kcFrameLateWait)
            break;
        if (m_fCharacterPackWait && (g_texman.FIsBusy() || !g_workqueueTextureUpload.FIsEmpty()))
            break;
        SetState(stateNext);
        break;
    case WARPSTATE_WaitForPipelines: {
        const bool fTitle = FIsInTitleWorldOrLoading();
        if (!fTitle)
            FirePipelineProgress(PipelinePercent());
        if (fTitle || g_pipelinebuilder.FQueueEmpty()) {
            g_pipelinebuilder.SetBuildMode(fTitle ? kbuildModeTitle : kbuildModeWorld);
            if (!fTitle)
                FirePipelineProgress(100);
            SetState(stateNext);
        }
        break;
    }
    case WARPSTATE_WaitForTextures:
        m_fHandledTextures = true;
        if (!((g_pterrain && g_pterrain->FHasPendingTiles()) && g_worldmgr.m_fTextureWait))
            SetState(stateNext);
        break;
    case WARPSTATE_WaitForClientsReady:
        SetState(stateNext);
        break;
    case WARPSTATE_WaitForCoopChecks:
        if (m_fCoopChecksDone.load(std::memory_order_acquire))
            SetState(stateNext);
        break;
    case WARPSTATE_WaitForUserInput:
        if (UpdateWaitForUserInput())
            SetState(stateNext);
        break;
    case WARPSTATE_Settle: {
        const bool fPulseDone = g_loadingpulse.m_state == 0 || g_loadingpulse.m_state == 5;
        const bool fMovieDone = !m_pmovieWarp || m_pmovieWarp->FIsFinishedOrFailed();
        if (fPulseDone && fMovieDone) {
            // The arrival's world gets its systemic encounters before the screen uncovers.
            if (CSystemicManager *pmgr = PActiveSystemicManager())
                pmgr->SpawnAllNow();
            SetState(stateNext);
        }
        break;
    }
    case WARPSTATE_Release:
        SetState(WARPSTATE_Done);
        break;
    default:
        break;
    }
    return m_state != stateBefore;
}

bool CWarpRequest::Update()
{
    for (;;) {
        if (!m_fLateFrameDone) {
            const bool fLate = m_fHandledTextures ||
                               (m_cFrameFirstLate >= 0 &&
                                int32_t(g_worldmgr.m_cFrameBegun) - m_cFrameFirstLate >= kcFrameLateWait &&
                                !g_texman.FIsBusy());
            if (fLate) {
                m_fLateFrameDone = 1;
                if (g_pterrain)
                    g_pterrain->MarkAllTilesPending();
            }
        }
        m_fHandledTextures = false;
        if (m_state < 0 || m_state >= WARPSTATE_Done)
            return false;
        if (!FrameWork())
            return true;
    }
}
