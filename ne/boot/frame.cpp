#include "ne/boot/frame.h"

#include "ne/scene/scenetargettable.h"

#include <cstdint>

namespace {

constexpr int32_t kMaskSimulate = 3;
constexpr int32_t kMaskPaused = 2;
constexpr int32_t kMaskLate = 4;
constexpr int32_t kMaskLateStage = 8;
constexpr int32_t kMaskPostLate = 16;
constexpr int32_t kMaskViews = 32;
constexpr int32_t kRenderHelpersBeginFrameArg = 3;
constexpr int32_t kPresentationModeClearsFlag = 2;

const char *const kapszFrameCall[] = {
    "ClearFrameRenderHandle",
    "ResetJobArena",
    "UiResetFrame",
    "LatencySleep",
    "LatencySetCurrentFrame",
    "LatencySetMarker",
    "HapticsTick",
    "LatencySetOptions",
    "CategorySearchKickJob",
    "InputEventQueueDrain",
    "WorldBeginFrame",
    "AudioLanguageSwitchUpdate",
    "ProfileUpdateSaveLoad",
    "TaskGraphFlushCompletionRequests",
    "TaskGraphDrainEventQueue",
    "TaskGraphUpdateFrame",
    "TaskGraphEvaluateFrame",
    "WorldUpdateProcessQueue",
    "UpdateMovies",
    "FrameClockTick",
    "SoundListenersUpdate",
    "RenderHelpersBeginFrame",
    "SoundEngineBeginFrame",
    "ShProbesUpdate",
    "PolycutBeginFrame",
    "GameTextFrameReset",
    "TnwNetUpdate",
    "NetTransportUpdate",
    "SteamTransportUpdate",
    "CpSessionUpdate",
    "CpWebMgrUpdate",
    "WqMgrUpdate",
    "CpAccountLinkUpdate",
    "LeaderboardsUpdate",
    "SagewindStateUpdate",
    "HttpClientUpdate",
    "SystemDialogQueueUpdate",
    "RecordTableUpdate",
    "UpdateControllers",
    "OnlineConfigRefresh",
    "RamFileSysPump",
    "CategorySearchFinishJob",
    "BindingSetUpdate",
    "XpSetQueryHold",
    "PackPagerTick",
    "HardwareProfileUpdate",
    "TerrainFxUpdate",
    "TileOutlinePassUpdate",
    "ParticleSystemUpdate",
    "NetSessionUpdate",
    "TimeOfDayUpdate",
    "ActionBindingsUpdate",
    "BreakablesFlushCounter",
    "GameTelemetryUpdate",
    "XpRefitTree",
    "PathManagerUpdate",
    "TacticalMapManagerUpdate",
    "WorldUpdateProxySites",
    "WorldObjectsUpdateVisibility",
    "UpdateMenuOpener",
    "FireDueWorldTimers",
    "TaskHelpersUpdate",
    "SpotSetUpdateEarly",
    "SoundBanksUpdate",
    "AvoidManagerUpdate",
    "DangerManagerUpdate",
    "LimitUnspawnEnforceLimits",
    "PollSpliceWaitablesTick",
    "ResumeSpliceThreadsTick",
    "WorldRunEarlyFrameLists",
    "WorldUpdate",
    "StandoffHelperUpdateAll",
    "WaterSurfacesUpdate",
    "TaskGraphEndSimulation",
    "PolycutTickFrame",
    "PolycutTickStages",
    "VoiceChatUpdate",
    "NetSessionUpdateConnection",
    "WorldPreUpdateViews",
    "JoyUpdateLate",
    "WorldRunLateFrameLists",
    "WorldUpdateLateStage",
    "PolycutEndFrame",
    "UpdateFillVolumes",
    "ResolveFrameRenderParams",
    "WorldUpdatePresentationMode",
    "RenderContextUpdate",
    "ShProbesUpdateGrid",
    "StepResetFrameCachesAll",
    "RenderSceneBeginFrame",
    "WorldUpdateViews",
    "CloudRendererUpdate",
    "ObjectGroupManagerUpdate",
    "TimeOfDayUpdateSky",
    "TimeOfDayUpdateLighting",
    "LightObjectsUpdate",
    "ShProbesResetFrame",
    "MaterialTextureSetUpdate",
    "BloodTexturesUpdate",
    "TerrainClipmapBeginFrame",
    "RippleMapUpdate",
    "RenderSceneUpdate",
    "WorldSetRenderHold",
    "PushRenderFrameContext",
    "TerrainClipmapUpdate",
    "WorldPrepareRender",
    "OceanRendererUpdate",
    "ParticleSystemSubmit",
    "MaterialContactsUpdate",
    "SoundEmittersUpdate",
    "OceanRendererSubmit",
    "WorldSubmitViews",
    "ParticleSystemSort",
    "SoundEngineEndFrame",
    "TerrainClipmapSubmit",
    "ShadowMapsUpdate",
    "RenderFrameFlip",
    "WorldBeginFrameViews",
    "CullItemListUpdate",
    "WorldEndFrame",
    "ParticleSystemEndFrame",
    "TaskHelpersEndFrame",
    "ShProbesSubmit",
    "LightRecordsCopy",
    "TimeOfDayClearPresentationFlag",
    "RenderHelpersEndFrame",
    "PopRenderFrameContext",
    "ExitOnFatalFileError",
    "PathManagerEndFrame",
    "SplinesUpdate",
    "SpotSetUpdateLate",
    "XpProcessQueuedBundles",
    "TexmanUpdate",
    "CloseJobArena",
    "WorldFlushDespawnQueue",
    "SaveObjectPrevTransforms",
    "CameraZoneDirectorUpdate",
};
static_assert(sizeof(kapszFrameCall) / sizeof(kapszFrameCall[0]) == FRAMECALL_Max);

int64_t MarkerArg(int32_t marker, uint32_t cFrame)
{
    return int64_t(marker) << 32 | int64_t(cFrame);
}

} // namespace

const char *PszFrameCall(int32_t framecall)
{
    return framecall >= 0 && framecall < FRAMECALL_Max ? kapszFrameCall[framecall] : "?";
}

void UpdateFrameWith(IFrameDriver *pdriver, SFrameState *pstate)
{
    IFrameDriver &d = *pdriver;
    auto call = [&d](FRAMECALL framecall, int64_t arg = 0) { d.Call(framecall, arg); };

    // Frame start and platform.
    const uint32_t cFrame = ++pstate->m_cFrame;
    call(FRAMECALL_ClearFrameRenderHandle);
    call(FRAMECALL_ResetJobArena);
    call(FRAMECALL_UiResetFrame);
    if (!pstate->m_fSkipSleep)
        call(FRAMECALL_LatencySleep);
    pstate->m_fSkipSleep = false;
    call(FRAMECALL_LatencySetCurrentFrame, cFrame);
    call(FRAMECALL_LatencySetMarker, MarkerArg(kLatencyMarkerInputSample, cFrame));
    // The frame runs to its end even when the user has quit; the loop stops after it.
    const bool fRun = d.FAppUpdate(pstate->m_dtFramePrev);
    if (pstate->m_pfRun)
        *pstate->m_pfRun = fRun ? 1 : 0;
    call(FRAMECALL_HapticsTick);
    call(FRAMECALL_LatencySetCurrentFrame, int64_t(cFrame) + 1);
    call(FRAMECALL_LatencySetMarker, MarkerArg(kLatencyMarkerSimulationStart, cFrame));
    call(FRAMECALL_LatencySetOptions, int64_t(cFrame) << 1 | (d.FMenuLatencyOverride() ? 1 : 0));

    // Input, missions, clock, sound.
    call(FRAMECALL_CategorySearchKickJob);
    call(FRAMECALL_InputEventQueueDrain);
    call(FRAMECALL_WorldBeginFrame);
    call(FRAMECALL_AudioLanguageSwitchUpdate);
    call(FRAMECALL_ProfileUpdateSaveLoad);
    call(FRAMECALL_TaskGraphFlushCompletionRequests);
    call(FRAMECALL_TaskGraphDrainEventQueue);
    call(FRAMECALL_TaskGraphUpdateFrame);
    call(FRAMECALL_TaskGraphEvaluateFrame);
    call(FRAMECALL_WorldUpdateProcessQueue);
    call(FRAMECALL_UpdateMovies);
    call(FRAMECALL_FrameClockTick);
    call(FRAMECALL_SoundListenersUpdate);
    call(FRAMECALL_RenderHelpersBeginFrame, kRenderHelpersBeginFrameArg);
    call(FRAMECALL_SoundEngineBeginFrame);
    const float dtGame = d.DtGame();
    const float dtFrame = d.DtFrame();
    pstate->m_dtFramePrev = dtFrame;
    const bool fSimulate = dtGame > 0.0f;
    const bool fFrameRuns = dtFrame != 0.0f;
    call(FRAMECALL_ShProbesUpdate);
    call(FRAMECALL_PolycutBeginFrame);
    call(FRAMECALL_GameTextFrameReset);

    // Network and online services.
    call(FRAMECALL_TnwNetUpdate);
    call(FRAMECALL_NetTransportUpdate);
    call(FRAMECALL_SteamTransportUpdate);
    call(FRAMECALL_CpSessionUpdate);
    call(FRAMECALL_CpWebMgrUpdate);
    call(FRAMECALL_WqMgrUpdate);
    if (d.FSteamInitialized())
        call(FRAMECALL_CpAccountLinkUpdate);
    call(FRAMECALL_LeaderboardsUpdate);
    call(FRAMECALL_SagewindStateUpdate);
    call(FRAMECALL_HttpClientUpdate);
    call(FRAMECALL_SystemDialogQueueUpdate);
    call(FRAMECALL_RecordTableUpdate);
    call(FRAMECALL_UpdateControllers);
    call(FRAMECALL_OnlineConfigRefresh);

    // Files, packs and early world work; physics queries wait while the pager runs.
    call(FRAMECALL_RamFileSysPump);
    call(FRAMECALL_CategorySearchFinishJob);
    call(FRAMECALL_BindingSetUpdate);
    call(FRAMECALL_XpSetQueryHold, 1);
    call(FRAMECALL_PackPagerTick);
    call(FRAMECALL_HardwareProfileUpdate);
    call(FRAMECALL_TerrainFxUpdate);
    call(FRAMECALL_TileOutlinePassUpdate);
    call(FRAMECALL_XpSetQueryHold, 0);
    call(FRAMECALL_ParticleSystemUpdate);
    call(FRAMECALL_NetSessionUpdate);
    call(FRAMECALL_TimeOfDayUpdate);
    call(FRAMECALL_ActionBindingsUpdate);
    call(FRAMECALL_BreakablesFlushCounter);
    call(FRAMECALL_GameTelemetryUpdate);
    if (d.FWorldPackLoaded()) {
        call(FRAMECALL_XpRefitTree);
        call(FRAMECALL_PathManagerUpdate);
        call(FRAMECALL_TacticalMapManagerUpdate);
    }
    call(FRAMECALL_WorldUpdateProxySites);
    call(FRAMECALL_WorldObjectsUpdateVisibility);
    call(FRAMECALL_UpdateMenuOpener);

    // The world update: exactly one of three branches.
    if (fSimulate) {
        call(FRAMECALL_FireDueWorldTimers);
        call(FRAMECALL_TaskHelpersUpdate);
        call(FRAMECALL_SpotSetUpdateEarly);
        call(FRAMECALL_SoundBanksUpdate);
        call(FRAMECALL_AvoidManagerUpdate);
        call(FRAMECALL_DangerManagerUpdate);
        call(FRAMECALL_LimitUnspawnEnforceLimits);
        call(FRAMECALL_PollSpliceWaitablesTick);
        call(FRAMECALL_ResumeSpliceThreadsTick);
        call(FRAMECALL_FireDueWorldTimers);
        call(FRAMECALL_WorldRunEarlyFrameLists, 1);
        call(FRAMECALL_FireDueWorldTimers);
        call(FRAMECALL_WorldUpdate, kMaskSimulate);
        call(FRAMECALL_StandoffHelperUpdateAll);
        call(FRAMECALL_WaterSurfacesUpdate);
        call(FRAMECALL_TaskGraphEndSimulation);
    } else if (fFrameRuns) {
        call(FRAMECALL_FireDueWorldTimers);
        call(FRAMECALL_SoundBanksUpdate);
        call(FRAMECALL_PollSpliceWaitablesTick);
        call(FRAMECALL_ResumeSpliceThreadsTick);
        call(FRAMECALL_FireDueWorldTimers);
        call(FRAMECALL_WorldRunEarlyFrameLists, 0);
        // Cinematics go on while the game is paused.
        call(FRAMECALL_PolycutTickFrame);
        call(FRAMECALL_PolycutTickStages);
        call(FRAMECALL_FireDueWorldTimers);
        call(FRAMECALL_WorldUpdate, kMaskPaused);
    }

    // Late world stages.
    call(FRAMECALL_FireDueWorldTimers);
    call(FRAMECALL_VoiceChatUpdate);
    call(FRAMECALL_NetSessionUpdateConnection);
    call(FRAMECALL_WorldPreUpdateViews);
    call(FRAMECALL_JoyUpdateLate);
    if (fFrameRuns) {
        call(FRAMECALL_WorldRunLateFrameLists);
        call(FRAMECALL_FireDueWorldTimers);
        call(FRAMECALL_WorldUpdate, kMaskLate);
        if (!d.FFsrFrameGenOn())
            call(FRAMECALL_WorldUpdateLateStage);
        call(FRAMECALL_WorldUpdate, kMaskLateStage);
        call(FRAMECALL_WorldUpdate, kMaskPostLate);
    }
    call(FRAMECALL_LatencySetMarker, MarkerArg(kLatencyMarkerSimulationEnd, cFrame));

    // Views and render preparation.
    call(FRAMECALL_PolycutEndFrame);
    call(FRAMECALL_UpdateFillVolumes);
    call(FRAMECALL_ResolveFrameRenderParams);
    call(FRAMECALL_WorldUpdatePresentationMode);
    call(FRAMECALL_RenderContextUpdate);
    call(FRAMECALL_ShProbesUpdateGrid);
    call(FRAMECALL_StepResetFrameCachesAll);
    call(FRAMECALL_RenderSceneBeginFrame);
    call(FRAMECALL_WorldUpdateViews);
    call(FRAMECALL_CloudRendererUpdate);
    call(FRAMECALL_ObjectGroupManagerUpdate);
    call(FRAMECALL_TimeOfDayUpdateSky);
    call(FRAMECALL_TimeOfDayUpdateLighting);
    call(FRAMECALL_LightObjectsUpdate);
    call(FRAMECALL_ShProbesResetFrame);
    call(FRAMECALL_MaterialTextureSetUpdate);
    call(FRAMECALL_BloodTexturesUpdate);
    call(FRAMECALL_TerrainClipmapBeginFrame);
    call(FRAMECALL_RippleMapUpdate);
    call(FRAMECALL_RenderSceneUpdate);
    if (fFrameRuns)
        call(FRAMECALL_WorldUpdate, kMaskViews);

    // Render submission.
    call(FRAMECALL_WorldSetRenderHold, 1);
    // The frame's own record of target sets lives on this stack from here to the render tail.
    SSceneTargetTable tableFrame;
    const int64_t argTable = int64_t(reinterpret_cast<intptr_t>(&tableFrame));
    call(FRAMECALL_PushRenderFrameContext, argTable);
    call(FRAMECALL_TerrainClipmapUpdate);
    call(FRAMECALL_WorldPrepareRender);
    call(FRAMECALL_OceanRendererUpdate);
    call(FRAMECALL_ParticleSystemSubmit);
    call(FRAMECALL_FireDueWorldTimers);
    call(FRAMECALL_MaterialContactsUpdate);
    call(FRAMECALL_SoundEmittersUpdate);
    call(FRAMECALL_OceanRendererSubmit);
    call(FRAMECALL_WorldSubmitViews);
    call(FRAMECALL_ParticleSystemSort);
    call(FRAMECALL_SoundEngineEndFrame);
    if (d.FTerrainExists())
        call(FRAMECALL_TerrainClipmapSubmit);
    call(FRAMECALL_ShadowMapsUpdate);
    call(FRAMECALL_RenderFrameFlip);
    call(FRAMECALL_WorldBeginFrameViews);
    call(FRAMECALL_CullItemListUpdate);
    call(FRAMECALL_WorldEndFrame);
    call(FRAMECALL_ParticleSystemEndFrame);
    call(FRAMECALL_TaskHelpersEndFrame);
    call(FRAMECALL_ShProbesSubmit);
    call(FRAMECALL_LightRecordsCopy);
    if (d.PresentationMode() >= kPresentationModeClearsFlag)
        call(FRAMECALL_TimeOfDayClearPresentationFlag);
    call(FRAMECALL_RenderHelpersEndFrame);
    call(FRAMECALL_WorldSetRenderHold, 0);
    call(FRAMECALL_PopRenderFrameContext, argTable);

    // Frame tail.
    call(FRAMECALL_ExitOnFatalFileError);
    call(FRAMECALL_PathManagerEndFrame);
    call(FRAMECALL_SplinesUpdate);
    call(FRAMECALL_SpotSetUpdateLate);
    call(FRAMECALL_XpProcessQueuedBundles);
    call(FRAMECALL_TexmanUpdate);
    call(FRAMECALL_CloseJobArena);
    call(FRAMECALL_WorldFlushDespawnQueue);
    call(FRAMECALL_SaveObjectPrevTransforms);
    call(FRAMECALL_CameraZoneDirectorUpdate);
}
