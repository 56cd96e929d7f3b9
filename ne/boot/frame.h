#pragma once

#include <cstdint>

// One frame of the main loop: every subsystem's per-frame work in its fixed order, with the
// world update in one of three branches (simulating, paused, stopped). Main thread only.

// Every call the frame makes, in the order a simulating frame makes them. A call that takes an
// argument (a world-update mask, a frame id) receives it beside the kind.
enum FRAMECALL : int32_t
{
    FRAMECALL_ClearFrameRenderHandle,
    FRAMECALL_ResetJobArena,
    FRAMECALL_UiResetFrame,
    FRAMECALL_LatencySleep,
    FRAMECALL_LatencySetCurrentFrame, // frame id
    FRAMECALL_LatencySetMarker,       // marker << 32 | frame id
    FRAMECALL_HapticsTick,
    FRAMECALL_LatencySetOptions, // frame id << 1 | menu flag
    FRAMECALL_CategorySearchKickJob,
    FRAMECALL_InputEventQueueDrain,
    FRAMECALL_WorldBeginFrame,
    FRAMECALL_AudioLanguageSwitchUpdate,
    FRAMECALL_ProfileUpdateSaveLoad,
    FRAMECALL_TaskGraphFlushCompletionRequests,
    FRAMECALL_TaskGraphDrainEventQueue,
    FRAMECALL_TaskGraphUpdateFrame,
    FRAMECALL_TaskGraphEvaluateFrame,
    FRAMECALL_WorldUpdateProcessQueue,
    FRAMECALL_UpdateMovies,
    FRAMECALL_FrameClockTick,
    FRAMECALL_SoundListenersUpdate,
    FRAMECALL_RenderHelpersBeginFrame,
    FRAMECALL_SoundEngineBeginFrame,
    FRAMECALL_ShProbesUpdate,
    FRAMECALL_PolycutBeginFrame,
    FRAMECALL_GameTextFrameReset,
    FRAMECALL_TnwNetUpdate,
    FRAMECALL_NetTransportUpdate,
    FRAMECALL_SteamTransportUpdate,
    FRAMECALL_CpSessionUpdate, // the invite socket, read by the web manager right after
    FRAMECALL_CpWebMgrUpdate,
    FRAMECALL_WqMgrUpdate,
    FRAMECALL_CpAccountLinkUpdate,
    FRAMECALL_LeaderboardsUpdate,
    FRAMECALL_SagewindStateUpdate,
    FRAMECALL_HttpClientUpdate,
    FRAMECALL_SystemDialogQueueUpdate,
    FRAMECALL_RecordTableUpdate,
    FRAMECALL_UpdateControllers,
    FRAMECALL_OnlineConfigRefresh,
    FRAMECALL_RamFileSysPump,
    FRAMECALL_CategorySearchFinishJob,
    FRAMECALL_BindingSetUpdate,
    FRAMECALL_XpSetQueryHold, // 1 hold, 0 release
    FRAMECALL_PackPagerTick,
    FRAMECALL_HardwareProfileUpdate,
    FRAMECALL_TerrainFxUpdate,
    FRAMECALL_TileOutlinePassUpdate,
    FRAMECALL_ParticleSystemUpdate,
    FRAMECALL_NetSessionUpdate,
    FRAMECALL_TimeOfDayUpdate,
    FRAMECALL_ActionBindingsUpdate,
    FRAMECALL_BreakablesFlushCounter,
    FRAMECALL_GameTelemetryUpdate,
    FRAMECALL_XpRefitTree,
    FRAMECALL_PathManagerUpdate,
    FRAMECALL_TacticalMapManagerUpdate,
    FRAMECALL_WorldUpdateProxySites,
    FRAMECALL_WorldObjectsUpdateVisibility,
    FRAMECALL_UpdateMenuOpener,
    FRAMECALL_FireDueWorldTimers,
    FRAMECALL_TaskHelpersUpdate,
    FRAMECALL_SpotSetUpdateEarly,
    FRAMECALL_SoundBanksUpdate,
    FRAMECALL_AvoidManagerUpdate,
    FRAMECALL_DangerManagerUpdate,
    FRAMECALL_LimitUnspawnEnforceLimits,
    FRAMECALL_PollSpliceWaitablesTick,
    FRAMECALL_ResumeSpliceThreadsTick,
    FRAMECALL_WorldRunEarlyFrameLists, // 1 simulating, 0 paused
    FRAMECALL_WorldUpdate,             // phase mask
    FRAMECALL_StandoffHelperUpdateAll,
    FRAMECALL_WaterSurfacesUpdate,
    FRAMECALL_TaskGraphEndSimulation,
    FRAMECALL_PolycutTickFrame,
    FRAMECALL_PolycutTickStages,
    FRAMECALL_VoiceChatUpdate,
    FRAMECALL_NetSessionUpdateConnection,
    FRAMECALL_WorldPreUpdateViews,
    FRAMECALL_JoyUpdateLate,
    FRAMECALL_WorldRunLateFrameLists,
    FRAMECALL_WorldUpdateLateStage,
    FRAMECALL_PolycutEndFrame,
    FRAMECALL_UpdateFillVolumes,
    FRAMECALL_ResolveFrameRenderParams,
    FRAMECALL_WorldUpdatePresentationMode,
    FRAMECALL_RenderContextUpdate,
    FRAMECALL_ShProbesUpdateGrid,
    FRAMECALL_StepResetFrameCachesAll,
    FRAMECALL_RenderSceneBeginFrame,
    FRAMECALL_WorldUpdateViews,
    FRAMECALL_CloudRendererUpdate,
    FRAMECALL_ObjectGroupManagerUpdate,
    FRAMECALL_TimeOfDayUpdateSky,
    FRAMECALL_TimeOfDayUpdateLighting,
    FRAMECALL_LightObjectsUpdate,
    FRAMECALL_ShProbesResetFrame,
    FRAMECALL_MaterialTextureSetUpdate,
    FRAMECALL_BloodTexturesUpdate,
    FRAMECALL_TerrainClipmapBeginFrame,
    FRAMECALL_RippleMapUpdate,
    FRAMECALL_RenderSceneUpdate,
    FRAMECALL_WorldSetRenderHold, // 1 hold, 0 release
    FRAMECALL_PushRenderFrameContext,
    FRAMECALL_TerrainClipmapUpdate,
    FRAMECALL_WorldPrepareRender,
    FRAMECALL_OceanRendererUpdate,
    FRAMECALL_ParticleSystemSubmit,
    FRAMECALL_MaterialContactsUpdate,
    FRAMECALL_SoundEmittersUpdate,
    FRAMECALL_OceanRendererSubmit,
    FRAMECALL_WorldSubmitViews,
    FRAMECALL_ParticleSystemSort,
    FRAMECALL_SoundEngineEndFrame,
    FRAMECALL_TerrainClipmapSubmit,
    FRAMECALL_ShadowMapsUpdate,
    FRAMECALL_RenderFrameFlip,
    FRAMECALL_WorldBeginFrameViews,
    FRAMECALL_CullItemListUpdate,
    FRAMECALL_WorldEndFrame,
    FRAMECALL_ParticleSystemEndFrame,
    FRAMECALL_TaskHelpersEndFrame,
    FRAMECALL_ShProbesSubmit,
    FRAMECALL_LightRecordsCopy,
    FRAMECALL_TimeOfDayClearPresentationFlag,
    FRAMECALL_RenderHelpersEndFrame,
    FRAMECALL_PopRenderFrameContext,
    FRAMECALL_ExitOnFatalFileError,
    FRAMECALL_PathManagerEndFrame,
    FRAMECALL_SplinesUpdate,
    FRAMECALL_SpotSetUpdateLate,
    FRAMECALL_XpProcessQueuedBundles,
    FRAMECALL_TexmanUpdate,
    FRAMECALL_CloseJobArena,
    FRAMECALL_WorldFlushDespawnQueue,
    FRAMECALL_SaveObjectPrevTransforms,
    FRAMECALL_CameraZoneDirectorUpdate,
    FRAMECALL_Max,
};

// Marker numbers of the latency service.
constexpr int32_t kLatencyMarkerSimulationStart = 0;
constexpr int32_t kLatencyMarkerSimulationEnd = 1;
constexpr int32_t kLatencyMarkerInputSample = 6;

// The frame's name of a call ("FrameClockTick"); "?" outside the range.
const char *PszFrameCall(int32_t framecall);

// What the frame calls and asks. The engine's own driver dispatches each call to its subsystem;
// a test installs one that records.
class IFrameDriver
{
public:
    virtual ~IFrameDriver() = default;
    virtual void Call(FRAMECALL framecall, int64_t arg) = 0;
    // The application object's update with the frame step; false once the user has quit.
    virtual bool FAppUpdate(float dtFrame) = 0;
    virtual float DtGame() = 0;  // seconds; 0 while the game is paused
    virtual float DtFrame() = 0; // seconds; 0 only when the frame layer is stopped too
    virtual bool FMenuLatencyOverride() = 0;
    virtual bool FSteamInitialized() = 0;
    virtual bool FWorldPackLoaded() = 0;
    virtual bool FFsrFrameGenOn() = 0;
    virtual bool FTerrainExists() = 0;
    virtual int32_t PresentationMode() = 0;
};

// The frame's own state between frames.
struct SFrameState
{
    uint32_t m_cFrame = 0;      // incremented first in every frame
    bool m_fSkipSleep = true;   // only the first frame skips the latency sleep
    float m_dtFramePrev = 0.0f; // seconds, the step the clock computed last frame
    uint8_t *m_pfRun = nullptr; // the run flag, replaced by the application's update
};

// One frame with the given driver and state.
void UpdateFrameWith(IFrameDriver *pdriver, SFrameState *pstate);

// The engine's driver: each call goes to its subsystem's per-frame function.
IFrameDriver *PEngineFrameDriver();
