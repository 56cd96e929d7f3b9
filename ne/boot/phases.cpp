#include "ne/boot/phases.h"

#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvd3d.h"
#include "extern/qvapp/Src/qvgamestate.h"
#include "extern/qvapp/Src/qvgamewindow.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsettings.h"
#include "extern/qvapp/Src/qvstartupconfig.h"
#include "ne/boot/appcallbacks.h"
#include "ne/boot/enginemain.h"
#include "ne/boot/languagepacks.h"
#include "ne/boot/platforminvite.h"
#include "ne/boot/telemetrypath.h"
#include "ne/cine/moviemanager.h"
#include "ne/cine/polycutplayer.h"
#include "ne/converse/bindingset.h"
#include "ne/converse/recordtable.h"
#include "ne/converse/selectionprompt.h"
#include "ne/coop/netrelayservices.h"
#include "ne/coop/netsession.h"
#include "ne/coop/steamnettransport.h"
#include "ne/coop/voicechat.h"
#include "ne/core/allocstack.h"
#include "ne/core/fatalexit.h"
#include "ne/core/frameclock.h"
#include "ne/core/identity.h"
#include "ne/core/jobmgr.h"
#include "ne/core/keytable.h"
#include "ne/core/str.h"
#include "ne/environ/cloudsrenderer.h"
#include "ne/environ/dynamicblood.h"
#include "ne/environ/gpusort.h"
#include "ne/environ/grass.h"
#include "ne/environ/occlusionqueries.h"
#include "ne/environ/particlemanager.h"
#include "ne/environ/skymodel.h"
#include "ne/environ/terrainresources.h"
#include "ne/environ/waterrenderer.h"
#include "ne/environ/wetnessrenderer.h"
#include "ne/file/archivemgr.h"
#include "ne/file/famgr.h"
#include "ne/file/fracmgr.h"
#include "ne/file/pack_state.h"
#include "ne/file/packset.h"
#include "ne/file/pagepools.h"
#include "ne/file/ramfilesys.h"
#include "ne/file/storagedevice.h"
#include "ne/file/texman.h"
#include "ne/file/treewind.h"
#include "ne/file/vmregionheap.h"
#include "ne/gfx/gpudevice.h"
#include "ne/gfx/presenttarget.h"
#include "ne/gfx/queuemgr.h"
#include "ne/input/actionbindings.h"
#include "ne/input/actiontables.h"
#include "ne/input/hapticsmgr.h"
#include "ne/input/inputeventqueue.h"
#include "ne/input/menuopener.h"
#include "ne/input/steaminput.h"
#include "ne/input/usermgr.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/object/categorysearch.h"
#include "ne/object/limitunspawn.h"
#include "ne/object/objectgroup.h"
#include "ne/online/accountlink.h"
#include "ne/online/cpinvitesocket.h"
#include "ne/online/hashnames.h"
#include "ne/online/httpclient.h"
#include "ne/online/leaderboard.h"
#include "ne/online/netconfig.h"
#include "ne/online/netstate.h"
#include "ne/online/sagewind_state.h"
#include "ne/online/telemetry.h"
#include "ne/online/tnwnet.h"
#include "ne/online/trophymgr.h"
#include "ne/online/wqmgr.h"
#include "ne/online/wqsignaling.h"
#include "ne/profile/playerprofile.h"
#include "ne/render/cullitemlist.h"
#include "ne/render/livegrowth.h"
#include "ne/render/mainthread.h"
#include "ne/render/materialtextureset.h"
#include "ne/render/outlinetable.h"
#include "ne/render/rendercallbacks.h"
#include "ne/render/rendercontext.h"
#include "ne/render/renderframe.h"
#include "ne/render/rendershaders.h"
#include "ne/render/renderstates.h"
#include "ne/scene/ambientspecprobes.h"
#include "ne/scene/clothsystem.h"
#include "ne/scene/lightmanager.h"
#include "ne/scene/proxysetrenderer.h"
#include "ne/scene/scenerenderer.h"
#include "ne/scene/scenetechniques.h"
#include "ne/scene/warppulse.h"
#include "ne/sound/soundmanager.h"
#include "ne/ui/textlayout.h"
#include "ne/world/worldmgr.h"

#include <cstdarg>
#include <cstdio>
#include <xmmintrin.h>

uint8_t s_fStartupPackLoad = 0;

namespace {

// Denormal results become zero on this thread.
constexpr unsigned kMxcsrFlushToZero = 1u << 15;

constexpr const char *kpszChannelStartup = "Startup";
constexpr const char *kpszChannelArchives = "Archives";

// Start-up passes mode 0 to the haptics manager and "Base" is the one layer pushed.
constexpr int32_t kHapticsModeStartup = 0;
constexpr const char *kpszLayerBase = "Base";

// A step that cannot fail.
template <auto Fn> bool FStep()
{
    Fn();
    return true;
}

// Phase 2, in its fixed order: every step relies on the ones before it. Only the global render
// resources can fail.
const SStartupStep kaPhase2Step[] = {
    {"CTrophyManager::Start", FStep<[] { PTrophyManager()->Start(); }>},
    {"StartWinsock", FStep<StartWinsock>},
    {"CTrophyManager::QueueReadyMarker", FStep<[] { PTrophyManager()->QueueReadyMarker(); }>},
    {"CWqMgr::InitSdk", FStep<[] { PWqMgr()->InitSdk(); }>},
    {"CNetRelayServices::Init", FStep<[] { PNetRelayServices()->Init(); }>},
    {"CSteamNetTransport::Init", FStep<[] { PSteamNetTransport()->Init(); }>},
    {"CAccountLink::Init", FStep<[] {
         if (FSteamInitialized())
             PAccountLink()->Init();
     }>},
    {"CTexman::Init", FStep<[] { g_texman.Init(); }>},
    {"ObjectGroup::BindRecord", FStep<ObjectGroup::BindRecord>},
    {"InitRenderStates", FStep<InitRenderStates>},
    {"InitRenderShaders", InitRenderShaders},
    {"CNetSession::BuildRegistry", FStep<[] { PNetSession()->BuildRegistry(); }>},
    {"CLightManager::CreateResources", FStep<[] { g_lightManager.CreateResources(); }>},
    {"CCullItemList::Init", FStep<CCullItemList::Init>},
    {"InitSceneTechniquesAtStartup", FStep<InitSceneTechniquesAtStartup>},
    {"CCloudsRenderer::Init", FStep<CCloudsRenderer::Init>},
    {"CTerrainResources::Init", FStep<[] { g_terrainres.Init(); }>},
    {"CWaterRenderer::Startup", FStep<CWaterRenderer::Startup>},
    {"CAmbientSpecProbeManager::CreateResources", FStep<CAmbientSpecProbeManager::CreateResources>},
    {"CWetnessRenderer::Init", FStep<CWetnessRenderer::Init>},
    {"CMaterialTextureSet::Init", FStep<CMaterialTextureSet::Init>},
    {"CDynamicBlood::Init", FStep<CDynamicBlood::Init>},
    {"CClothSystem::Init", FStep<CClothSystem::Init>},
    {"CProxySetRenderer::Init", FStep<CProxySetRenderer::Init>},
    {"CRenderCallbacks::Init", FStep<CRenderCallbacks::Init>},
    {"ResolveGpuSortTechnique", FStep<ResolveGpuSortTechnique>},
    {"COcclusionQueries::Init", FStep<COcclusionQueries::Init>},
    {"CGrass::Init", FStep<CGrass::Init>},
    {"CLiveGrowthManager::Init", FStep<CLiveGrowthManager::Init>},
    {"COutlineTable::Init", FStep<COutlineTable::Init>},
    {"CSelectionPrompt::Init", FStep<CSelectionPrompt::Init>},
    {"RunPackStartupHooks", FStep<RunPackStartupHooks>},
    {"PreloadPulsePack", FStep<PreloadPulsePack>},
    {"CTextLayout::BindFonts", FStep<CTextLayout::BindFonts>},
    {"CRenderContext::InitDefaults", FStep<[] { g_renderctx.InitDefaults(); }>},
    {"CSceneRenderer::InitResources", FStep<[] { g_sceneRenderer.InitResources(); }>},
    {"CParticleManager::InitResources", FStep<CParticleManager::InitResources>},
    // The bitmaps whose textures the suspended window left uncreated get them before the world
    // makes its start-up requests.
    {"CWorldManager::Init", FStep<[] {
         ReactivateBitmaps();
         g_worldmgr.Init();
     }>},
    {"CFrameClock::Start", FStep<[] { g_frameclock.Start(); }>},
    {"SetupSteamInputActions", FStep<SetupSteamInputActions>},
    // The menu opener's controller objects follow the start-up ones within the same step.
    {"SetupControllers", FStep<[] {
         SetupControllers(&g_usermgr);
         CreateMenuOpenerJoys(&g_menuopener);
     }>},
    {"LoadActionBindings", FStep<LoadActionBindings>},
    {"CInputEventQueue::Init", FStep<[] { g_inputq.Init(); }>},
    {"CTaskGraphMgr::CreateMissionPackRequest", FStep<[] { PTaskGraphMgr()->CreateMissionPackRequest(); }>},
    {"CFracMgr::Init", FStep<[] { g_fracmgr.Init(); }>},
    {"CSoundManager::Init", FStep<[] { g_soundmanager.Init(); }>},
    {"CMovieManager::Start", FStep<[] { g_moviemanager.Start(); }>},
    {"CategorySearch::Init", FStep<CategorySearch::Init>},
    {"CBindingSet::Init", FStep<CBindingSet::Init>},
    {"InitSkyModel", FStep<InitSkyModel>},
    {"CPolycutPlayer::Init", FStep<[] { g_polycutplayer.Init(); }>},
    {"CHttpClient::Open", FStep<[] { PHttpClient()->Open(); }>},
    {"CTnwNet::Start", FStep<[] { PTnwNet()->Start(); }>},
    {"CVoiceChat::Init", FStep<[] { PVoiceChat()->Init(); }>},
    {"CNetConfigManager::Init", FStep<[] { PNetConfigManager()->Init(); }>},
    {"StartSignaling", FStep<[] { StartSignaling(GetMainUserId()); }>},
    {"CNetSession::StartLocalSession", FStep<[] { PNetSession()->StartLocalSession(); }>},
    {"CLeaderboardState::Start", FStep<[] { PLeaderboardState()->Start(); }>},
    {"CSagewindState::Init", FStep<[] { PSagewindState()->Init(); }>},
    // The key pair is optional here: without a key file what needs it fails on its own.
    {"CKeyTable::BuildKeys", FStep<[] { CKeyTable::BuildKeys(); }>},
    {"CTreeWindPresetTable::InitDefaults", FStep<[] { g_treewindpresettable.InitDefaults(); }>},
    {"CGameState::ResetForStartup", FStep<[] { g_gamestate.ResetForStartup(); }>},
    {"CWorldManager::StartBootSequence", FStep<[] { g_worldmgr.StartBootSequence(); }>},
    {"ApplyMainThreadPreset", FStep<ApplyMainThreadPreset>},
    {"HandlePlatformJoinRequest", FStep<[] {
         HandlePlatformJoinRequest();
         DecideStartupJoinValue();
     }>},
};

} // namespace

bool FRunStartupSteps(const SStartupStep *aStep, int cStep, const char **ppszStep)
{
    for (int iStep = 0; iStep < cStep; ++iStep) {
        if (!aStep[iStep].pfn()) {
            *ppszStep = aStep[iStep].pszName;
            return false;
        }
    }
    return true;
}

void LogStartup(const char *pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    qv::LogToV(qv::GetLog(), kpszChannelStartup, pszFormat, args);
    va_end(args);
}

void EndOnFailedPhase(bool fOk, const char *pszStep, const char *pszFatal)
{
    if (fOk)
        return;
    LogStartup("%s: %s", pszFatal, pszStep ? pszStep : "unknown step");
    FatalExit(pszFatal);
}

void PrepareMainThread()
{
    _mm_setcsr(_mm_getcsr() | kMxcsrFlushToZero);
    RegisterMainThread();
    AllocStackRetainReserved(kcbMainScratchFirst, kcbMainScratchLater);
    PNetworkState()->SetSocketsEnabled(true);
}

bool FReadStoredLanguages(int32_t *plangText, int32_t *plangAudio)
{
    *plangText = -1;
    *plangAudio = -1;
    qv::IQvSettings *psettings = qv::FServicesCreated() ? qv::GetSettings() : nullptr;
    if (!psettings)
        return false;
    if (psettings->GetInt("TextLanguage", qv::kSectionRoot, plangText))
        return true;
    return psettings->GetInt("AudioLanguage", qv::kSectionRoot, plangAudio);
}

bool FStartupPhase0(qv::IQvApp *papp, const char **ppszStep)
{
    g_famgr.Start();
    if (!CArchiveMgr::MountArchives())
        qv::LogChannel(kpszChannelArchives, "Not all archives loaded successfully");
    g_packpagepools.InitBudget();
    g_vmregionheapMain.Reserve();
    StartWinsock();
    // The languages and the build's identity come before the application object, whose
    // start-up block and crash data report them.
    g_gametextlanguage.DetectLanguages();
    g_packset.Init();

    RegisterBuiltinHashNames();
    s_fStartupPackLoad = 1;
    g_gametextlanguage.InitBuildInfo();
    int32_t langText = -1;
    int32_t langAudio = -1;
    if (FReadStoredLanguages(&langText, &langAudio))
        g_gamestate.SetLanguages(langText, langAudio);
    LoadStartupLanguagePacks();
    s_fStartupPackLoad = 0;

    const qv::SQvStartupConfig config = *papp->PStartupConfig();
    if (!qv::PreInitApp(&config, PAppCallbacks())) {
        *ppszStep = "PreInit";
        return false;
    }
    // The application object announces display changes to the engine around the swap chain's own.
    papp->SetOnDisplayChangeMain([](const qv::SQvGraphicsConfig *, const qv::SQvSwapChainState *) {
        PAppCallbacks()->OnDisplayChangeBegin();
    });
    papp->SetOnDisplayChangeMainDone([](const qv::SQvGraphicsConfig *, const qv::SQvSwapChainState *) {
        PAppCallbacks()->OnDisplayChangeEnd();
    });
    if (!papp->Init()) {
        *ppszStep = "Init";
        return false;
    }
    qv::IQvGameState *pgameState = qv::GetGameState();
    if (pgameState)
        RegisterGameStateLayers(pgameState);
    qv::IQvD3D *pd3d = qv::GetD3D();
    InitMainGpuQueue(&g_queuem, pd3d ? pd3d->PD3D12Device() : nullptr);
    if (!papp->CreateGameWindow(nullptr, qv::kWindowModeShow)) {
        *ppszStep = "CreateGameWindow";
        return false;
    }
    if (pgameState)
        pgameState->PushLayer(kpszLayerBase);
    PHapticsManager()->Start(kHapticsModeStartup);
    return true;
}

bool FStartupPhase1(int32_t cJobThreadsOverride, const char **ppszStep)
{
    CStr astrTelemetry[kcTelemetryPathPart];
    BuildTelemetryPathParts(astrTelemetry);
    PGameTelemetry()->SetEndpoint(astrTelemetry[0], astrTelemetry[1], astrTelemetry[2], astrTelemetry[3]);
    StartWinsock();
    CArchiveMgr::Init();
    LogStorageDevice();
    if (!CRecordTable::FStart()) {
        *ppszStep = "CRecordTable::FStart";
        return false;
    }
    g_ramfilesys.Init();
    if (!PJobManager()->StartWorkers(cJobThreadsOverride)) {
        *ppszStep = "CJobManager::StartWorkers";
        return false;
    }
    if (!FInitGpuBackend()) {
        *ppszStep = "FInitGpuBackend";
        return false;
    }
    g_renderframe.Init();
    return true;
}

const SStartupStep *PStartupPhase2Steps(int *pcStep)
{
    *pcStep = int(sizeof(kaPhase2Step) / sizeof(kaPhase2Step[0]));
    return kaPhase2Step;
}

bool FStartupPhase2(const char **ppszStep)
{
    int cStep = 0;
    const SStartupStep *aStep = PStartupPhase2Steps(&cStep);
    return FRunStartupSteps(aStep, cStep, ppszStep);
}

void ShutdownEngine()
{
    // Connections and threads go first, while the services they report to still exist; the GPU
    // must be idle before the device's owner goes.
    PSteamNetTransport()->Shutdown();
    PNetRelayServices()->Shutdown();
    PVoiceChat()->Shutdown();
    PCpInviteSocket()->Stop();
    if (FSteamInitialized())
        PAccountLink()->Shutdown();
    PWqMgr()->Shutdown();
    StopSignaling();
    WaitGpuIdle();
    // The engine's references to the platform's device go before the device's owner.
    g_presenttarget.Reset();
    g_queuem.Reset();
    g_device.ReleaseDevice();
    // Objects still tracked by the object caps must not report to it once it is gone.
    CLimitUnspawnManager::ClearCategories();
    qv::DestroyServices();
}
