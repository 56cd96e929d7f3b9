#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvreflex.h"
#include "extern/qvapp/Src/qvservices.h"
#include "ne/aijob/dangermgr.h"
#include "ne/aijob/standoff.h"
#include "ne/boot/frame.h"
#include "ne/boot/platforminvite.h"
#include "ne/camera/photomode.h"
#include "ne/character/step.h"
#include "ne/cine/moviemanager.h"
#include "ne/cine/polycutplayer.h"
#include "ne/converse/bindingset.h"
#include "ne/converse/fatalfileerror.h"
#include "ne/converse/proximitypacks.h"
#include "ne/converse/recordtable.h"
#include "ne/coop/netrelayservices.h"
#include "ne/coop/netsession.h"
#include "ne/coop/steamnettransport.h"
#include "ne/coop/voicechat.h"
#include "ne/core/frameclock.h"
#include "ne/core/identity.h"
#include "ne/core/jobmgr.h"
#include "ne/environ/cloudsrenderer.h"
#include "ne/environ/dynamicblood.h"
#include "ne/environ/fillvolume.h"
#include "ne/environ/framecut.h"
#include "ne/environ/grass.h"
#include "ne/environ/ocean.h"
#include "ne/environ/particlemanager.h"
#include "ne/environ/renderparams.h"
#include "ne/environ/terrain.h"
#include "ne/environ/terrainresources.h"
#include "ne/environ/timeofday.h"
#include "ne/environ/waterrenderer.h"
#include "ne/environ/watersurface.h"
#include "ne/environ/wetnessrenderer.h"
#include "ne/environ/wind.h"
#include "ne/file/pack.h"
#include "ne/file/packset.h"
#include "ne/file/ramfilesys.h"
#include "ne/file/texman.h"
#include "ne/file/treewind.h"
#include "ne/gfx/frameuploadring.h"
#include "ne/input/actionbindings.h"
#include "ne/input/hapticsmgr.h"
#include "ne/input/inputeventqueue.h"
#include "ne/input/joy.h"
#include "ne/input/menuopener.h"
#include "ne/input/usermgr.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/mission/taskhelpers.h"
#include "ne/nav/avoidmgr.h"
#include "ne/nav/pathmgr.h"
#include "ne/nav/scoringengine.h"
#include "ne/nav/tacticalmap.h"
#include "ne/object/categorysearch.h"
#include "ne/object/limitunspawn.h"
#include "ne/object/objectgroupmgr.h"
#include "ne/object/transformpass.h"
#include "ne/online/accountlink.h"
#include "ne/online/cpinvitesocket.h"
#include "ne/online/cpwebmgr.h"
#include "ne/online/leaderboard.h"
#include "ne/online/netconfig.h"
#include "ne/online/neterrorqueue.h"
#include "ne/online/sagewind_state.h"
#include "ne/online/systemdialog.h"
#include "ne/online/telemetry.h"
#include "ne/online/tnwnet.h"
#include "ne/online/wqmgr.h"
#include "ne/phys/breakables.h"
#include "ne/phys/xp.h"
#include "ne/profile/playerprofile.h"
#include "ne/render/cullitemlist.h"
#include "ne/render/framerenderhandle.h"
#include "ne/render/graphicssettings.h"
#include "ne/render/materialtextureset.h"
#include "ne/render/outlinetable.h"
#include "ne/render/rendercontext.h"
#include "ne/render/renderframe.h"
#include "ne/render/renderhelpers.h"
#include "ne/scene/ambientlight.h"
#include "ne/scene/light.h"
#include "ne/scene/lightmanager.h"
#include "ne/scene/scenerenderer.h"
#include "ne/scene/scenetargettable.h"
#include "ne/scene/shadowrenderer.h"
#include "ne/scene/warppulse.h"
#include "ne/script/splicethread.h"
#include "ne/script/splicewaitable.h"
#include "ne/sound/contacteffects.h"
#include "ne/sound/soundmanager.h"
#include "ne/ui/openmenus.h"
#include "ne/ui/uiroot.h"
#include "ne/world/audiolangswitch.h"
#include "ne/world/hardwareprofile.h"
#include "ne/world/splines.h"
#include "ne/world/worldmgr.h"
#include "ne/world/worldobjects.h"
#include "ne/world/worldtimer.h"

#include <cstdint>

// The engine's frame driver: each frame call goes to its subsystem's per-frame function.

namespace {

using PfnFrameCall = void (*)(int64_t arg);

// The latency service is a platform service; without the table (a test's frame) it is absent.
qv::IQvReflex *PReflex()
{
    return qv::FServicesCreated() ? qv::GetReflex() : nullptr;
}

SSceneTargetTable *PTableOfArg(int64_t arg)
{
    return reinterpret_cast<SSceneTargetTable *>(intptr_t(arg));
}

struct SFrameCallEntry
{
    FRAMECALL framecall;
    PfnFrameCall pfn;
};

constexpr SFrameCallEntry kaEntry[] = {
    {FRAMECALL_ClearFrameRenderHandle, [](int64_t) { ClearFrameRenderHandle(); }},
    {FRAMECALL_ResetJobArena, [](int64_t) { PJobManager()->ResetJobArena(); }},
    {FRAMECALL_UiResetFrame, [](int64_t) { CUiRoot::ResetFrame(); }},
    {FRAMECALL_LatencySleep,
     [](int64_t) {
         if (qv::IQvReflex *preflex = PReflex())
             preflex->Sleep();
     }},
    {FRAMECALL_LatencySetCurrentFrame,
     [](int64_t arg) {
         if (qv::IQvReflex *preflex = PReflex())
             preflex->SetFrameId(uint32_t(arg));
     }},
    {FRAMECALL_LatencySetMarker,
     [](int64_t arg) {
         if (qv::IQvReflex *preflex = PReflex())
             preflex->SetMarker(uint32_t(arg >> 32), uint32_t(arg));
     }},
    {FRAMECALL_HapticsTick, [](int64_t) { PHapticsManager()->Tick(); }},
    {FRAMECALL_LatencySetOptions,
     [](int64_t arg) {
         if (qv::IQvReflex *preflex = PReflex())
             preflex->SetOptions(uint32_t(arg >> 1), (arg & 1) != 0);
     }},
    {FRAMECALL_CategorySearchKickJob, [](int64_t) { CategorySearch::KickJob(); }},
    {FRAMECALL_InputEventQueueDrain, [](int64_t) { g_inputq.Drain(); }},
    {FRAMECALL_WorldBeginFrame, [](int64_t) { g_worldmgr.BeginFrame(); }},
    {FRAMECALL_AudioLanguageSwitchUpdate, [](int64_t) { g_audiolangswitch.Update(); }},
    {FRAMECALL_ProfileUpdateSaveLoad, [](int64_t) { g_gamestate.UpdateSaveLoad(); }},
    {FRAMECALL_TaskGraphFlushCompletionRequests,
     [](int64_t) { PTaskGraphMgr()->FlushCompletionRequests(false); }},
    {FRAMECALL_TaskGraphDrainEventQueue, [](int64_t) { PTaskGraphMgr()->DrainEventQueue(); }},
    {FRAMECALL_TaskGraphUpdateFrame, [](int64_t) { PTaskGraphMgr()->UpdatePolycutPreload(); }},
    {FRAMECALL_TaskGraphEvaluateFrame, [](int64_t) { PTaskGraphMgr()->UpdateMissionPackRequest(); }},
    {FRAMECALL_WorldUpdateProcessQueue, [](int64_t) { g_worldmgr.UpdateProcessQueue(); }},
    {FRAMECALL_UpdateMovies, [](int64_t) { UpdateMovies(0); }},
    {FRAMECALL_FrameClockTick, [](int64_t) { g_frameclock.Tick(); }},
    {FRAMECALL_SoundListenersUpdate, [](int64_t) { g_soundmanager.StartOcclusionJob(); }},
    {FRAMECALL_RenderHelpersBeginFrame, [](int64_t arg) { g_renderframe.Begin(int32_t(arg)); }},
    {FRAMECALL_SoundEngineBeginFrame, [](int64_t) { g_soundmanager.FinishOcclusionJob(); }},
    {FRAMECALL_ShProbesUpdate, [](int64_t) { CWarpPulse::Update(); }},
    {FRAMECALL_PolycutBeginFrame, [](int64_t) { g_polycutplayer.TickTimeline(); }},
    {FRAMECALL_GameTextFrameReset, [](int64_t) { g_gametextlanguage.FrameReset(); }},
    {FRAMECALL_TnwNetUpdate, [](int64_t) { PTnwNet()->Update(); }},
    {FRAMECALL_NetTransportUpdate, [](int64_t) { PNetRelayServices()->Update(); }},
    {FRAMECALL_SteamTransportUpdate, [](int64_t) { PSteamNetTransport()->Pump(); }},
    {FRAMECALL_CpSessionUpdate, [](int64_t) { PCpInviteSocket()->Update(); }},
    {FRAMECALL_CpWebMgrUpdate, [](int64_t) { PCpWebMgr()->Update(); }},
    {FRAMECALL_WqMgrUpdate, [](int64_t) { PWqMgr()->Update(); }},
    {FRAMECALL_CpAccountLinkUpdate, [](int64_t) { PAccountLink()->Update(); }},
    {FRAMECALL_LeaderboardsUpdate, [](int64_t) { PLeaderboardState()->Tick(); }},
    {FRAMECALL_SagewindStateUpdate, [](int64_t) { PSagewindState()->Tick(); }},
    {FRAMECALL_HttpClientUpdate, [](int64_t) { PNetErrorQueue()->Update(); }},
    {FRAMECALL_SystemDialogQueueUpdate, [](int64_t) { PSystemDialogQueue()->Update(); }},
    {FRAMECALL_RecordTableUpdate, [](int64_t) { CRecordTable::Update(); }},
    {FRAMECALL_UpdateControllers, [](int64_t) { UpdateControllers(&g_usermgr); }},
    {FRAMECALL_OnlineConfigRefresh, [](int64_t) { PNetConfigManager()->Refresh(); }},
    {FRAMECALL_RamFileSysPump, [](int64_t) { g_ramfilesys.Pump(); }},
    {FRAMECALL_CategorySearchFinishJob, [](int64_t) { CategorySearch::FinishJob(); }},
    {FRAMECALL_BindingSetUpdate, [](int64_t) { CBindingSet::Update(); }},
    {FRAMECALL_XpSetQueryHold, [](int64_t arg) { g_worldmgr.m_xp.SetQueryHold(arg != 0); }},
    // The proximity packs follow the world's list and choose before the pager runs.
    {FRAMECALL_PackPagerTick, [](int64_t) {
         g_proximitypacks.RefreshEntries();
         g_proximitypacks.Update();
         g_packset.Tick();
     }},
    {FRAMECALL_HardwareProfileUpdate, [](int64_t) { CHardwareProfile::Update(); }},
    {FRAMECALL_TerrainFxUpdate, [](int64_t) { CGrass::FrameUpdate(); }},
    {FRAMECALL_TileOutlinePassUpdate, [](int64_t) { COutlineTable::UpdateTileCounts(); }},
    {FRAMECALL_ParticleSystemUpdate, [](int64_t) { CParticleManager::SubmitFrameJob(); }},
    {FRAMECALL_NetSessionUpdate, [](int64_t) { PNetSession()->ReceiveStep(); }},
    {FRAMECALL_TimeOfDayUpdate, [](int64_t) { CTimeOfDay::Tick(); }},
    {FRAMECALL_ActionBindingsUpdate, [](int64_t) { CActionBindings::Update(); }},
    {FRAMECALL_BreakablesFlushCounter, [](int64_t) { CBreakables::FlushCounter(); }},
    {FRAMECALL_GameTelemetryUpdate, [](int64_t) { PGameTelemetry()->Update(); }},
    {FRAMECALL_XpRefitTree, [](int64_t) { g_worldmgr.m_xp.RefitTree(); }},
    {FRAMECALL_PathManagerUpdate, [](int64_t) { PPathManager()->Update(); }},
    {FRAMECALL_TacticalMapManagerUpdate, [](int64_t) { CTacticalMapManager::Update(); }},
    {FRAMECALL_WorldUpdateProxySites, [](int64_t) { g_worldmgr.UpdateProxySites(); }},
    {FRAMECALL_WorldObjectsUpdateVisibility, [](int64_t) { CWorldObjects::UpdateVisibility(); }},
    {FRAMECALL_UpdateMenuOpener, [](int64_t) { UpdateMenuOpener(&g_menuopener); }},
    {FRAMECALL_FireDueWorldTimers, [](int64_t) { FireDueWorldTimers(&g_worldmgr); }},
    {FRAMECALL_TaskHelpersUpdate, [](int64_t) { CTaskHelpers::Update(); }},
    {FRAMECALL_SpotSetUpdateEarly, [](int64_t) { CScoringEngine::UpdateEarly(); }},
    {FRAMECALL_SoundBanksUpdate, [](int64_t) { g_soundmanager.IssueProbes(); }},
    {FRAMECALL_AvoidManagerUpdate, [](int64_t) { PAvoidManager()->Update(); }},
    {FRAMECALL_DangerManagerUpdate, [](int64_t) { PDangerManager()->Update(); }},
    {FRAMECALL_LimitUnspawnEnforceLimits, [](int64_t) { CLimitUnspawnManager::EnforceLimits(); }},
    {FRAMECALL_PollSpliceWaitablesTick, [](int64_t) { PollSpliceWaitablesTick(); }},
    {FRAMECALL_ResumeSpliceThreadsTick, [](int64_t) { ResumeSpliceThreadsTick(); }},
    {FRAMECALL_WorldRunEarlyFrameLists, [](int64_t arg) { g_worldmgr.RunEarlyFrameLists(arg != 0); }},
    {FRAMECALL_WorldUpdate, [](int64_t arg) { g_worldmgr.Update(uint32_t(arg)); }},
    {FRAMECALL_StandoffHelperUpdateAll, [](int64_t) { PStandoffHelper()->UpdateBuilders(); }},
    {FRAMECALL_WaterSurfacesUpdate, [](int64_t) { CWaterSurface::Update(); }},
    {FRAMECALL_TaskGraphEndSimulation, [](int64_t) { PTaskGraphMgr()->EndSimulation(); }},
    {FRAMECALL_PolycutTickFrame, [](int64_t) { g_polycutplayer.TickFrame(); }},
    {FRAMECALL_PolycutTickStages, [](int64_t) { g_polycutplayer.TickStages(); }},
    {FRAMECALL_VoiceChatUpdate, [](int64_t) { PVoiceChat()->Update(); }},
    {FRAMECALL_NetSessionUpdateConnection, [](int64_t) { PNetSession()->UpdateConnection(); }},
    {FRAMECALL_WorldPreUpdateViews, [](int64_t) { g_worldmgr.PreUpdateViews(); }},
    {FRAMECALL_JoyUpdateLate, [](int64_t) { CJoy::UpdateLate(); }},
    {FRAMECALL_WorldRunLateFrameLists, [](int64_t) { g_worldmgr.RunLateFrameLists(); }},
    {FRAMECALL_WorldUpdateLateStage, [](int64_t) { g_worldmgr.FitViewToUiRegions(); }},
    {FRAMECALL_PolycutEndFrame, [](int64_t) { g_polycutplayer.TickPresentation(); }},
    {FRAMECALL_UpdateFillVolumes, [](int64_t) { UpdateFillVolumes(); }},
    {FRAMECALL_ResolveFrameRenderParams, [](int64_t) { ResolveFrameRenderParams(); }},
    {FRAMECALL_WorldUpdatePresentationMode, [](int64_t) { g_worldmgr.UpdatePresentationMode(); }},
    {FRAMECALL_RenderContextUpdate, [](int64_t) { g_renderctx.Update(); }},
    {FRAMECALL_ShProbesUpdateGrid, [](int64_t) { CAmbientLightManager::UpdateMeshUpload(); }},
    {FRAMECALL_StepResetFrameCachesAll, [](int64_t) { CStep::ResetFrameCachesAll(); }},
    {FRAMECALL_RenderSceneBeginFrame,
     [](int64_t) {
         UpdateTemporalJitter();
         // The frame's transient memory turns over before the wind blocks are copied into it.
         g_frameuploadring.BeginFrame();
         g_treewindpresettable.BeginFrame();
     }},
    {FRAMECALL_WorldUpdateViews, [](int64_t) { g_worldmgr.UpdateViews(); }},
    {FRAMECALL_CloudRendererUpdate, [](int64_t) { CCloudsRenderer::Tick(); }},
    {FRAMECALL_ObjectGroupManagerUpdate, [](int64_t) { ObjectGroupManager::Update(); }},
    {FRAMECALL_TimeOfDayUpdateSky, [](int64_t) { CTimeOfDay::UpdateLights(); }},
    {FRAMECALL_TimeOfDayUpdateLighting, [](int64_t) { UpdateWind(); }},
    {FRAMECALL_LightObjectsUpdate, [](int64_t) { UpdateFresnelStrengthRemap(); }},
    {FRAMECALL_ShProbesResetFrame, [](int64_t) { CAmbientLightManager::ClearViewBlocks(); }},
    {FRAMECALL_MaterialTextureSetUpdate, [](int64_t) { CMaterialTextureSet::Update(); }},
    {FRAMECALL_BloodTexturesUpdate, [](int64_t) { CDynamicBlood::Update(); }},
    {FRAMECALL_TerrainClipmapBeginFrame, [](int64_t) { g_terrainres.BeginFrame(); }},
    {FRAMECALL_RippleMapUpdate, [](int64_t) { CWetnessRenderer::Tick(); }},
    {FRAMECALL_RenderSceneUpdate, [](int64_t) { BuildSceneFrameConstants(); }},
    {FRAMECALL_WorldSetRenderHold, [](int64_t arg) { g_worldmgr.SetRenderHold(arg != 0); }},
    {FRAMECALL_PushRenderFrameContext,
     [](int64_t arg) {
         PushSceneTargetTable(PTableOfArg(arg));
         g_sceneRenderer.FillSceneTargetTable(PTableOfArg(arg));
     }},
    {FRAMECALL_TerrainClipmapUpdate,
     [](int64_t) { g_terrainres.UpdateNearbyHeight(g_renderctx.m_pctxCurrent); }},
    {FRAMECALL_WorldPrepareRender, [](int64_t) { g_worldmgr.PrepareRender(); }},
    {FRAMECALL_OceanRendererUpdate, [](int64_t) { CWaterRenderer::PrepareFrame(g_renderctx.m_pctxCurrent); }},
    {FRAMECALL_ParticleSystemSubmit, [](int64_t) { CParticleManager::Update(g_renderctx.m_pctxCurrent); }},
    {FRAMECALL_MaterialContactsUpdate, [](int64_t) { UpdateContactEffects(); }},
    {FRAMECALL_SoundEmittersUpdate, [](int64_t) { g_soundmanager.Update(); }},
    {FRAMECALL_OceanRendererSubmit, [](int64_t) { COcean::DispatchProbes(g_renderctx.m_pctxCurrent); }},
    {FRAMECALL_WorldSubmitViews, [](int64_t) { g_worldmgr.SubmitViews(); }},
    {FRAMECALL_ParticleSystemSort, [](int64_t) { CParticleManager::SyncSoundsCompute(); }},
    {FRAMECALL_SoundEngineEndFrame, [](int64_t) { g_soundmanager.UpdateEmitters(); }},
    {FRAMECALL_TerrainClipmapSubmit,
     [](int64_t) {
         if (g_pterrain)
             g_pterrain->CommitTileUploads(g_renderctx.m_pctxCurrent);
     }},
    {FRAMECALL_ShadowMapsUpdate, [](int64_t) { g_shadowRenderer.UploadTileRecords(); }},
    {FRAMECALL_RenderFrameFlip, [](int64_t) { g_renderframe.Flip(); }},
    {FRAMECALL_WorldBeginFrameViews, [](int64_t) { g_worldmgr.BeginFrameViews(); }},
    {FRAMECALL_CullItemListUpdate, [](int64_t) { CCullItemList::Update(); }},
    {FRAMECALL_WorldEndFrame, [](int64_t) { g_worldmgr.EndFrame(); }},
    {FRAMECALL_ParticleSystemEndFrame, [](int64_t) { CParticleManager::EndFrame(); }},
    {FRAMECALL_TaskHelpersEndFrame, [](int64_t) { CTaskHelpers::EndFrame(); }},
    {FRAMECALL_ShProbesSubmit,
     [](int64_t) {
         CAmbientLightManager::WaitMeshUpload();
         CAmbientLightManager::UpdateShLighting();
     }},
    {FRAMECALL_LightRecordsCopy, [](int64_t) { g_lightManager.CopyLightRecords(); }},
    {FRAMECALL_TimeOfDayClearPresentationFlag, [](int64_t) { ClearFrameCutFlag(); }},
    {FRAMECALL_RenderHelpersEndFrame, [](int64_t) { CRenderHelpers::EndFrame(); }},
    {FRAMECALL_PopRenderFrameContext, [](int64_t arg) { PopSceneTargetTable(PTableOfArg(arg)); }},
    {FRAMECALL_ExitOnFatalFileError, [](int64_t) { ExitOnFatalFileError(); }},
    {FRAMECALL_PathManagerEndFrame, [](int64_t) { PPathManager()->EndFrame(); }},
    {FRAMECALL_SplinesUpdate, [](int64_t) { CSplines::Update(); }},
    {FRAMECALL_SpotSetUpdateLate, [](int64_t) { CScoringEngine::UpdateLate(); }},
    {FRAMECALL_XpProcessQueuedBundles, [](int64_t) { g_worldmgr.m_xp.ProcessQueuedBundles(); }},
    {FRAMECALL_TexmanUpdate, [](int64_t) { g_texman.FinishJobs(); }},
    {FRAMECALL_CloseJobArena, [](int64_t) { PJobManager()->CloseJobArena(); }},
    {FRAMECALL_WorldFlushDespawnQueue, [](int64_t) { g_worldmgr.FlushDespawnQueue(); }},
    {FRAMECALL_SaveObjectPrevTransforms, [](int64_t) { SaveObjectPrevTransforms(); }},
    {FRAMECALL_CameraZoneDirectorUpdate, [](int64_t) { PPhotoMode()->Update(); }},
};

struct SFrameCallTable
{
    PfnFrameCall apfn[FRAMECALL_Max] = {};
    constexpr SFrameCallTable()
    {
        for (const SFrameCallEntry &entry : kaEntry)
            apfn[entry.framecall] = entry.pfn;
    }
};

constexpr SFrameCallTable kTable;

constexpr bool FEveryCallHasItsFunction()
{
    for (PfnFrameCall pfn : kTable.apfn)
        if (!pfn)
            return false;
    return true;
}
static_assert(FEveryCallHasItsFunction(), "a frame call without its subsystem's function");

class CEngineFrameDriver final : public IFrameDriver
{
public:
    void Call(FRAMECALL framecall, int64_t arg) override
    {
        if (framecall >= 0 && framecall < FRAMECALL_Max)
            kTable.apfn[framecall](arg);
    }
    bool FAppUpdate(float dtFrame) override
    {
        qv::IQvApp *papp = qv::FServicesCreated() ? qv::GetApp() : nullptr;
        return papp && papp->Update(dtFrame);
    }
    float DtGame() override { return g_frameclock.m_aclk[CLOCKK_Game].m_dt; }
    float DtFrame() override { return g_frameclock.m_aclk[CLOCKK_Frame].m_dt; }
    // An open menu keeps frame generation off unless the render settings override it.
    bool FMenuLatencyOverride() override
    {
        return COpenMenus() > 0 && !g_graphicssettings.ScriptRenderFlag();
    }
    bool FSteamInitialized() override { return ::FSteamInitialized(); }
    bool FWorldPackLoaded() override { return ::FWorldPackLoaded(); }
    bool FFsrFrameGenOn() override { return g_graphicssettings.FIsFrameGenMode1(); }
    bool FTerrainExists() override { return g_pterrain != nullptr; }
    int32_t PresentationMode() override { return g_worldmgr.GetPresentationMode(); }
};

} // namespace

IFrameDriver *PEngineFrameDriver()
{
    static CEngineFrameDriver s_driver;
    return &s_driver;
}
