#pragma once

#include "ne/core/ary.h"
#include "ne/world/arrivalrecord.h"
#include "ne/world/warpmovieskip.h"
#include "ne/world/warpparams.h"
#include "ne/world/worldprocess.h"

#include <atomic>
#include <cstdint>

class CJoy;
class CLo;
class CMovie;
class CPackTicket;
class CSoundStatePusher;
class CStep;
struct SDueTimerScope;
struct STaskInst;
struct STaskNode;

// The states of a warp, in the order a full reload passes them.
enum WARPSTATE : int32_t
{
    WARPSTATE_Nil = -1,
    WARPSTATE_Pending = 0,
    WARPSTATE_Start,
    WARPSTATE_HideScreen,
    WARPSTATE_UnloadStart,
    WARPSTATE_UnloadHero,
    WARPSTATE_UnloadRestWorld,
    WARPSTATE_WaitForNetConnection,
    WARPSTATE_LoadPackManifest,
    WARPSTATE_WaitForTCSQuery,
    WARPSTATE_LoadStory,
    WARPSTATE_ResolveCheckpoint,
    WARPSTATE_ResolveWorld,
    WARPSTATE_FinishInstall,
    WARPSTATE_LangCheck,
    WARPSTATE_LangAbortPulse,
    WARPSTATE_LangUnloadText,
    WARPSTATE_LangLoadText,
    WARPSTATE_LangCheckAudio,
    WARPSTATE_LangUnloadAudio,
    WARPSTATE_LangLoadAudio,
    WARPSTATE_PlayMovieDuringWarp,
    WARPSTATE_SyncPackManifest,
    WARPSTATE_WaitForNetworkPacks,
    WARPSTATE_LoadNetworkPacks,
    WARPSTATE_LoadWorld,
    WARPSTATE_SpawnHero,
    WARPSTATE_LoadRequiredPacks,
    WARPSTATE_SpawnMissionWorld,
    WARPSTATE_SpawnMission,
    WARPSTATE_WaitForNetPosition,
    WARPSTATE_LoadRegion,
    WARPSTATE_SetTransforms,
    WARPSTATE_StartMission,
    WARPSTATE_WaitForTerrainDraw,
    WARPSTATE_WaitForPathManager,
    WARPSTATE_WaitForCharacterPacks,
    WARPSTATE_WaitForPipelines,
    WARPSTATE_WaitForTextures,
    WARPSTATE_WaitForClientsReady,
    WARPSTATE_WaitForCoopChecks,
    WARPSTATE_WaitForUserInput,
    WARPSTATE_Settle,
    WARPSTATE_Release,
    WARPSTATE_Done,
    WARPSTATE_Max,
};

// What a warp has taken and must give back (CWarpRequest::m_grfHold).
constexpr uint32_t kholdWarpCounter = 0x1;  // category-search user and the world's warp counter
constexpr uint32_t kholdCovered = 0x2;      // the screen is covered; the loading pulse may show
constexpr uint32_t kholdFaded = 0x4;        // faded to black
constexpr uint32_t kholdSoundMode = 0x8;    // sound mode 3 and paused ambient emitters
constexpr uint32_t kholdTimeStop = 0x10;    // frame-clock factor 9 at 0
constexpr uint32_t kholdWorldLock = 0x20;   // a world lock
constexpr uint32_t kholdSoundUnload = 0x40; // the sound layer's unload counter
constexpr uint32_t kholdLoadingSound = 0x80;

// Request flags (first word) the warp reads.
constexpr uint32_t kgrfWarpFullReload = 0x1;
constexpr uint32_t kgrfWarpReevaluate = 0x2;
constexpr uint32_t kgrfWarpUiLock = 0x4;
constexpr uint32_t kgrfWarpNoFade = 0x8;
constexpr uint32_t kgrfWarpFadeNow = 0x10;
constexpr uint32_t kgrfWarpFadeBackNow = 0x20;
constexpr uint32_t kgrfWarpNoEndingStop = 0x40;
constexpr uint32_t kgrfWarpNoLoadingSoundMode = 0x80;
constexpr uint32_t kgrfWarpPackageChange = 0x200;
constexpr uint32_t kgrfWarpWorldFromStory = 0x400;
constexpr uint32_t kgrfWarpClampStory = 0x2000;
constexpr uint32_t kgrfWarpHostWorldName = 0x4000;
constexpr uint32_t kgrfWarpCoopClient = 0x8000;
constexpr uint32_t kgrfWarpClearCheckpoint = 0x20000;
constexpr uint32_t kgrfWarpNoSpawnTask = 0x40000;
constexpr uint32_t kgrfWarpModeChanged = 0x80000;
constexpr uint32_t kgrfWarpSpawnRecord = 0x100000;
constexpr uint32_t kgrfWarpReloadLanguages = 0x200000;
constexpr uint32_t kgrfWarpClearTaskFlags = 0x400000;
constexpr uint32_t kgrfWarpTeleport = 0x800000;
constexpr uint32_t kgrfWarpKeepTracked = 0x1000000;
constexpr uint32_t kgrfWarpCoopMode = 0x2000000;
constexpr uint32_t kgrfWarpResetUpgrades = 0x4000000;
constexpr uint32_t kgrfWarpStopForUser = 0x10000000;
constexpr uint32_t kgrfWarpKeepPeers = 0x20000000;

// Second flags word.
constexpr uint32_t kgrf2WarpSafeSpawnFirst = 0x2;      // the arrival takes a safe place when it has one
constexpr uint32_t kgrf2WarpFireSignal48 = 0x10;
constexpr uint32_t kgrf2WarpRunState5 = 0x20;
constexpr uint32_t kgrf2WarpNoTrainingCheck = 0x40;
constexpr uint32_t kgrf2WarpRunState6 = 0x80;
constexpr uint32_t kgrf2WarpLoadingSound = 0x100;
constexpr uint32_t kgrf2WarpResetSession = 0x200;
constexpr uint32_t kgrf2WarpMovieNotToUi = 0x400;
constexpr uint32_t kgrf2WarpSkipEnding = 0x800;
constexpr uint32_t kgrf2WarpFullHealth = 0x1000; // arrive with the hero's health at its cap
constexpr uint32_t kgrf2WarpNoSafeSpawn = 0x2000; // the arrival never falls back on a safe place

// Pack groups of the pager that a warp holds.
constexpr uint64_t kgrfPackGroupHero = 0x1000;
constexpr uint64_t kgrfPackGroupsUnload = 0x7bf800300ull;
constexpr uint64_t kgrfPackGroupsKeepOnChange = 0x8044400eull;
constexpr uint64_t kgrfPackGroupsAll = ~0ull;

// One pack or level that UnloadRestWorld keeps (mode 0) or drops (mode 3).
struct SWarpUnloadEntry
{
    CStr strName;
    uint64_t hashName = ~0ull;
    int32_t kind = -1;
    int32_t mode = 3;
    uint8_t fBaseLevel = 0;
};

// A co-op object event held back until LoadRegion delivers it.
struct SDeferredCoopEvent
{
    SDeferredCoopEvent *pNext;
    uint8_t abEvent[32];
    uint32_t grf;
    int32_t value;
    uint32_t idTarget;
    int32_t a;
    int32_t b;
};

// A task the warp's destination names: its static node, its live instance, the run state given.
struct SWarpResolvedTask
{
    const STaskNode *pnode;
    const STaskInst *pinst;
    int32_t value;
};


// A warp: a world process of priority 0 that takes the player to the destination of its
// parameters through 44 states, covering the screen, unloading and loading what changes,
// placing the hero and giving back everything it took. Main thread; the co-op check job only
// writes m_fCoopChecksDone.
class CWarpRequest final : public CWorldProcess
{
public:
    CWarpRequest(const SWarpParams &params, const SWarpOptions &options);
    ~CWarpRequest() override;

    bool Update() override;
    void SetViewReset(int32_t level, const SVec4 &vecLook) override;
    bool FIsRunning() const override { return m_state < WARPSTATE_Release; }
    const char *GetStateName() const override;
    static const char *StateName(int32_t state);

    // The only way the state changes: exit action, then entry actions until one stays.
    void SetState(int32_t state);
    // Releases the pack groups of mask that the request holds.
    void ReleasePackBits(uint64_t mask);
    // Holds new pack groups: wanted when the keep mask has them, else as sub-bits.
    void AcquirePackBits(uint64_t mask);

    // State actions that unload, load and finish (warprequest_steps.cpp).
    int32_t OnStart();
    int32_t OnUnloadStart();
    bool UpdateUnloadRestWorld();
    int32_t OnLoadStory();
    bool UpdateLoadStory();
    // Checkpoint (warprequest_checkpoint.cpp): the destination's tasks take the run states its
    // paths ask for; on leaving, the tracked mission follows the destination.
    int32_t OnResolveCheckpoint();
    void TrackDestination();
    int32_t OnResolveWorld();
    bool ResolveWorldFromStory();
    // The game mode the first path list asks for: 0 story, 1 co-op, 2 New Game Plus, 255 none.
    uint8_t GetStoryGameMode() const;
    int32_t OnLoadWorld();
    bool UpdateLoadWorld();
    void OnRelease();
    void OnDone();

    // Arrival (warprequest_arrival.cpp).
    void OnLoadRegion();
    // The arrival when the warp names none: saved positions, the hero or the safe places.
    void ChooseArrivalFromSaves(SSpawnRecordList *plist) const;
    void OnSetTransforms();
    // Brings the hero's horse along when the warp arrives riding or places the horse: ridden at
    // once in arrival mode 2, else waiting beside the hero for it.
    void PlaceHeroHorse(CStep *pstepHero);

    // Waits (warprequest_waits.cpp).
    bool UpdateWaitForNetConnection();
    bool UpdateWaitForTCSQuery();
    bool UpdateWaitForNetworkPacks();
    // A player sent out of the co-op mode's content goes on to the lobby, or a first-time player
    // to the training, unless this warp already goes there.
    void TryStoryFollowUp();
    // A path of the first list begins with the mission hash.
    bool FAnyPathStartsWith(uint64_t hashMission) const;
    void OnFinishInstall();
    bool UpdateFinishInstall();
    bool UpdateWaitForUserInput();
    // Changes the state itself when it ends; true then.
    bool UpdateWaitForNetPosition();
    // The communication check as the online worker runs it.
    static void RunCommunicationCheck(void *pvRequest);

    // Seconds of the performance counter since the state was entered.
    double SecondsInState() const;

    SWarpParams m_params;
    int32_t m_tickSpare = -14400;
    SDueTimerScope *m_pscope = nullptr; // owned
    CLo *m_ploHeroSite = nullptr;       // weak
    int32_t m_state = WARPSTATE_Pending;
    int64_t m_ticksState = 0; // performance counter when the state was entered
    uint32_t m_grf;
    uint32_t m_grf2;
    int32_t m_tickRetry = -14400;
    int32_t m_idSpawnRequest = 0;
    uint32_t m_grfHold = 0;
    uint64_t m_grfPackHeld = 0;
    uint8_t m_fHeroTraitHold = 0;
    uint8_t m_fLateFrameDone = 0;
    int32_t m_idRegion = -1;
    int32_t m_cFrameFirstLate = -1;
    CBasic *m_ppolycutStory = nullptr; // counted
    CMovie *m_pmovieStory = nullptr;   // counted
    CMovie *m_pmovieWarp = nullptr;    // counted
    uint8_t m_fCharacterPackWait = 0;
    CAry<CPackTicket *> m_arypackhLang{MEMK_StreamMisc}; // counted
    int32_t m_languageTextOld = -1;
    int32_t m_languageAudioOld = -1;
    uint8_t m_fUnloadOnly = 0;
    uint64_t m_grfKeep = 0;
    SWarpUnloadEntry *m_aunload = nullptr; // owned, m_cunload entries
    int32_t m_cunload = 0;
    float m_dBackOff = 0.0f;
    uint8_t m_fCoopEventsFlushed = 0;
    SDeferredCoopEvent *m_pevDeferred = nullptr; // owned, newest first
    int32_t m_cevDeferred = 0;
    int32_t m_cevDropped = 0; // deferred events refused for lack of room
    uint8_t m_fPathBatchOpen = 0;
    CJoy *m_pjoy = nullptr;                       // counted
    CSoundStatePusher *m_ppusherLoading = nullptr; // counted
    uint8_t m_fRunCoopChecks = 0;
    std::atomic<uint8_t> m_fCoopChecksDone{0};
    uint8_t m_fInstallAbandoned = 0;
    uint8_t m_fPipelineLock = 0;
    int64_t m_activity;
    uint8_t m_fStallReported = 0;
    CAry<SWarpResolvedTask> m_arytaskResolved{MEMK_StreamMisc};
    const STaskNode *m_pnodeMissionCache = nullptr;
    int32_t m_stampMissionCache;
    bool m_fHandledTextures = false; // the previous Update pass handled WaitForTextures
    SSpawnRecordList m_spawnlist;    // the chosen arrival
    CWarpMovieCandidate m_skipMovie; // the warp movie as the UI's skippable candidate

    static constexpr int kcevDeferredMax = 256;

    // Hears every state a request enters, in order (the harness traces warps with it).
    static void (*s_pfnStateEntered)(const CWarpRequest *preq, int32_t state);

private:
    // Entry action of state; returns the state to go to, or the state itself to stay.
    int32_t EnterAction(int32_t state);
    void ExitAction(int32_t state);
    // Per-frame work of the current state; true when the state changed.
    bool FrameWork();
    void GiveBackWarpCounter();
    void ReleaseJoy();
};
