#pragma once

#include "ne/core/ary.h"
#include "ne/core/listcursor.h"
#include "ne/core/refary.h"
#include "ne/core/str.h"
#include "ne/damage/damagequeue.h"
#include "ne/damage/damagesidelists.h"
#include "ne/math/vec.h"
#include "ne/object/lo.h"
#include "ne/object/lodata.h"
#include "ne/phys/impactrecords.h"
#include "ne/phys/joltmanager.h"
#include "ne/phys/shockwavemgr.h"
#include "ne/phys/xp.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"
#include "ne/script/signallistener.h"
#include "ne/world/handleslot.h"
#include "ne/world/worldtimer.h"
#include "ne/world/worldstatewatcher.h"
#include "ne/world/worldupdater.h"

#include <cstdint>
#include <vector>

class CBasic;
class CJobBatch;
class CPackReq;
class CProxyFile;
class CRenderClient;
class CRenderView;
struct SViewFanout;
class CSkinnedInstance;
struct SPaletteUpload;
struct SSkinnedPart;
class CUi;
template <class T> class CScratchAry;
class CView;
struct SCatalogWorld;
class CWorldProcess;
struct STaskNode;
class CWarpRequest;
class CMovie;
struct SWarpOptions;
struct SWarpParams;
struct SWarpDestination;
class CXo;

// Presentation modes of the world's render side.
constexpr uint8_t kPresentationTransition = 0;
constexpr uint8_t kPresentationCinematic = 1;
constexpr uint8_t kPresentationGameplay = 2;

// Set by the world layer when the game must go back to the title world.
extern uint8_t g_fReturnToTitleRequested;

// Buckets of the world's object name tables.
constexpr uint32_t kcNameBucket = 509;
constexpr uint32_t kcNameOwnerBucket = 4093;

// A bucket of the world's proxy-file name table.
struct SProxyFileList
{
    CProxyFile *m_pproxyFirst = nullptr;
    CProxyFile *m_pproxyLast = nullptr;
};

// Engine signal fired after every finished priority-0 world process (a warp).
constexpr int32_t kSignalWorldProcessDone = 245;

// Engine signals the world listens for and fires.
constexpr int32_t kSignalProfileWorldChanged = 62;
constexpr int32_t kSignalFeatureLevelChanged = 135;
constexpr int32_t kSignalOnlineConfigUpdated = 174;

// A level of a package or world record: a pack of the catalog entry.
struct SWorldLevel
{
    CStr strName;
    uint64_t hashName = 0;
    int32_t kind = 0;
};

// The current package or world: a copy of its catalog entry and a counted pending object.
struct SWorldRecord
{
    CStr strName;
    std::vector<SWorldLevel> arylevel;
    CAry<uint64_t> aryhashPackRequested{MEMK_Ary};
    CAry<uint64_t> aryhashProximityPack{MEMK_Ary}; // packs loaded only near their users
    CBasic *pobjPending = nullptr;                 // counted
};

// A parent link that would have closed a cycle: the updater and its wanted parent. The owner's
// weak reference sits at the same index of a reference array beside it.
struct SPendingParent
{
    SWorldUpdater *pupd;
    SWorldUpdater *pupdParent;
};

// The world object's listener for the profile's world changes and online-configuration updates.
class CWorldSignalListener final : public CSignalListener
{
public:
    void OnSignal(int32_t signalNumber, CSignalArgs *pargs) override;
};

// The one world object of the process: its object lists and name tables, timers, update lists
// and update phases, frame-stage lists and views, the world-process queue, the records of the
// current package and world, the counted world locks, the world-state mode, the presentation
// state, the queues of deferred destruction and the physics query world. One static instance,
// g_worldmgr, counted once and never released; main thread only, no lock.
class CJoy;

class CWorldManager : public CBasic
{
public:
    CWorldManager();
    CWorldManager(const CWorldManager &) = delete;
    CWorldManager &operator=(const CWorldManager &) = delete;
    // Destroys the queued processes and the current view.
    ~CWorldManager();

    // Start-up: the signal subscriptions and the first world-state mode.
    void Init();
    // Empties the world for a warp's unload step; ResetForLoad then resets the services for
    // the next world.
    void UnloadWorld();
    void ResetForLoad();
    // Queues the start-up splash sequence as the first world process.
    void StartBootSequence();

    // World processes (worldmgr_process.cpp). The queue owns its processes.
    // Appends pwproc, asking every queued process to abort, when its priority is above every
    // queued one; otherwise destroys it and returns false.
    bool FCanStartProcess(CWorldProcess *pwproc);
    // True when priority is above every queued priority (with none queued: when it is >= 0).
    bool FOutranksQueuedProcesses(int32_t priority) const;
    bool FAnyQueuedProcessOfPriority(int32_t priority) const;
    // Once a frame: runs the front process; finished ones are removed, called back and
    // destroyed, and the next one runs in the same frame.
    void UpdateProcessQueue();
    bool FHasSavedReloadPos() const { return m_fReloadPos != 0; }

    // Warps (worldmgr_warp.cpp). Refused while processes are queued unless the parameters carry a
    // reload index or the options queue it; otherwise started as FCanStartProcess does.
    bool RequestWarp(const SWarpParams &params, const SWarpOptions &options);
    // The destination mission of the live warp: the first path of its first list that names a
    // live node up a live instance's parent chain, or a static node without a live link. Cached in
    // the request until the task graph changes; null without a live warp or loaded graph.
    const STaskNode *GetWarpMission() const;
    // The destination mission's name hash; without one, a co-op client's host mission; else -1.
    int64_t GetWarpMissionId() const;
    // False without a live warp, while it is Pending, and for a teleport not yet past FinishInstall.
    bool GetWarpDestination(SWarpDestination *pdest) const;
    bool FIsWarpSettling() const { return FIsWarpPastUserInput(); }
    // A warp within the current world to the object's transform, the view 200 units above it;
    // the object's busy byte refuses a second one until the first has finished. grf becomes the
    // request's flags and the callback's argument. False when busy or refused.
    bool RequestWarpToObject(CXo *pxo, int32_t grf);
    // A warp that only unloads the current world and package; nothing without either.
    void RequestUnloadWorld();
    bool FAnyQueuedProcessWithFlags(uint32_t grf) const;
    // The live warp: the current process when it has priority 0; else null.
    CWarpRequest *PLiveWarp() const;
    bool FIsWarpBusy() const;      // UnloadStart to SetTransforms
    bool FIsWarpLoading() const;   // WaitForNetConnection to Settle
    bool FIsWarpUnloading() const; // UnloadStart to UnloadRestWorld
    uint32_t GetWarpFlags() const;
    uint32_t GetWarpFlags2() const;
    bool FIsWarpPastSpawn() const;
    bool FIsWarpPastUnload() const;
    bool FIsWarpPastUserInput() const;
    bool FIsWarpWaitingForUser() const;
    CMovie *GetWarpMovie() const;
    // The live warp's arrival byte; asks for a live warp and answers 1 without one.
    uint8_t GetWarpArrivalByte() const;
    // HashName of the live warp's world name; -1 without one or for an empty name.
    int64_t GetWarpWorldNameHash() const;
    // 0 low byte without a faded live warp; else 1 while a cinematic plays, 2 when none does.
    uint32_t GetWarpDeferState() const;
    // For the UI: 1 while the co-op host's content is the one loaded here and a full reload has
    // come far enough (or no warp runs), 0 otherwise; a joining client still connecting adds 2.
    int32_t GetCoopJoinState() const;
    void PushWarpLoadingSound();
    // A co-op object event (32 bytes) that arrives while a warp is live is held back until the
    // warp has placed the hero; early events of a full reload are dropped.
    enum : int32_t
    {
        kcoopevDelivered,
        kcoopevHeld,
        kcoopevDropped,
    };
    int32_t QueueCoopEventDuringWarp(const void *pvEvent, uint32_t grf, int32_t value, uint32_t idTarget, int32_t a,
                                     int32_t b);
    // The terrain skips its focus updates while warps are counted.
    void RaiseWarpCounter() { ++m_cWarp; }
    void LowerWarpCounter()
    {
        if (m_cWarp > 0)
            --m_cWarp;
    }
    // The current world and package names; empty when none.
    const CStr &CurrentWorldName() const { return m_recWorld.strName; }
    const CStr &CurrentPackageName() const { return m_recPackage.strName; }

    // The title-world flow (worldmgr_title.cpp).
    bool FIsTitleWorld() const;
    void WarpForTitleWorld(int option);
    void WarpToTitle();
    void WarpToWorld(uint32_t grf, bool fForceStoredWorld, int option, int64_t option64);
    void WarpToStoredWorld(uint32_t grf);
    void ReturnToTitleIfRequested();
    void ResetProfileAndWarp();

    // The update (worldmgr_update.cpp): runs the phases whose bits (0..5) are set, each once,
    // in rising order.
    void Update(uint32_t grfPhase);
    // Reorders list 0 so that attachment trees run together, parents first, the trees with
    // the most characters and then the hero's tree first.
    void UpdatePhaseZero();
    // Appends pupd to the list of its kind (SWorldUpdater's registration).
    void AppendToUpdateList(SWorldUpdater *pupd);
    // Takes a listed pupd out of its list, leaving a hole that a later phase compacts away.
    void RemoveFromUpdateList(SWorldUpdater *pupd);
    // Whether pupd's slot in its list holds it.
    bool FIsInUpdateList(const SWorldUpdater *pupd) const;

    // The frame's entry points (worldmgr_frame.cpp), in the order the frame calls them.
    void BeginFrame();
    void RunEarlyFrameLists(bool fFull);
    void PreUpdateViews();
    void RunLateFrameLists();
    void FitViewToUiRegions();
    void UpdatePresentationMode();
    uint8_t GetPresentationMode() const { return m_bPresentationMode; }
    void UpdateViews();
    void SetRenderHold(bool fHold);
    bool FRenderHold() const { return m_fRenderHold != 0; }
    void PrepareRender();
    void EnsureCurrentView();
    // The current view object; null until the first render preparation.
    CView *PCurrentView() const { return m_pviewCur; }
    void SubmitViews();
    void BeginFrameViews();
    // Spawns and unspawns the distance-activated proxy sites around the hero (else the view).
    void UpdateProxySites();
    // The render-client lists submission draws: pre-draw clients run before the scene's
    // passes, main ones after. A client joins once; leaving leaves a null slot.
    void AddRenderClient(CRenderClient *pclient, bool fPreDraw);
    void RemoveRenderClient(CRenderClient *pclient, bool fPreDraw);
    // The main view record, made on first use.
    CRenderView *PMainViewRecord();
    // The view job fan-out record, made on first use.
    SViewFanout &ViewFanout();
    // Render preparation's view records: the main record, then with the world presented the
    // due probe captures; the extra view set's records are prepared beside them.
    void CollectViewRecords();
    // Serves one frame-stage list: null slots are skipped and closed up, clients added during
    // the run are served in it. With fPausedCameras (list 11 while the camera clock stands)
    // only camera modes are called, through their paused update.
    void RunStageList(int iList, bool fPausedCameras);
    // The view list (added world views, the first one the main view). A view leaving it moves
    // any running walk of the list past it.
    void AddView(CView *pview);
    void RemoveView(CView *pview);
    // Calls fn on every view of the list; fn may remove any view.
    template <class Fn, class TView = CView> void WalkViews(Fn fn)
    {
        SListCursor cur;
        m_curchainView.Push(&cur, &m_pviewFirst, false);
        while (TView *pview = PCursorNext<TView>(cur)) {
            cur.pvWord = &pview->m_pviewNext;
            fn(pview);
        }
        m_curchainView.Pop(&cur);
    }
    // Waits for the palette jobs; the number of palette instances registered in the frame.
    int EndFrame();

    // Skinning palettes (worldmgr_palette.cpp). Registration may run on several render jobs at
    // once; the rest runs on the main thread.
    void RegisterPaletteInstance(CSkinnedInstance *pinst, SSkinnedPart *ppart, bool fMark);
    void QueueEarlyPalette(CSkinnedInstance *pinst);
    void DiscardPalette(CSkinnedInstance *pinst);
    void StartEarlyPaletteJobs();
    void FinishEarlyPaletteJobs();
    // The late batch of SubmitViews; ClearPaletteFrame drops the frame's palette work instead.
    void StartLatePaletteJobs();
    void ClearPaletteFrame();
    // Waits for the late batch and resets both; returns the frame's registrations.
    int FinishPaletteFrame();
    SPaletteUpload &PaletteUpload();
    void FlushDespawnQueue();

    // The loaded definitions of a class id; null outside the class table.
    SDefinitionList *PDefinitionListOfType(int32_t cid);
    // The live objects of a class id; null outside the class table.
    SLoList *PObjectListOfType(int32_t cid);
    SLoList *PObjectNameBucket(uint64_t nameid);
    // The bucket of (name, effective owner): the owner is first stepped past
    // transparent owners.
    SLoList *PNameOwnerBucket(uint64_t nameid, const CSpawnable *pspawnOwner);
    SProxyFileList *PProxyFileNameBucket(uint64_t nameid);
    // Releases the references of the destroyed-object list and empties it.
    void ReleaseDestroyedObjects();
    // The objects attached to nothing and owned by no spawn group.
    SLoList *PRootList() { return &m_lolistRoot; }

    // World object queries (worldquery.cpp); results are appended, false
    // for rejected arguments.
    bool ParseQueryScope(uint32_t *pgrfq, CLo *ploRef, CSpawnable **ppspawnScope) const;
    // TAry is CAry<CLo *> or CScratchAry<CLo *> (script natives gather list results on scratch;
    // such an array must belong to the innermost scratch frame).
    template <class TAry>
    bool QueryObjectsByName(uint32_t grfq, uint64_t nameid, CLo *ploRef, CSpawnable *pspawnScope,
                            TAry *paryplo);
    template <class TAry>
    bool QueryObjectsByClass(uint32_t grfq, int32_t cid, CLo *ploRef, CSpawnable *pspawnScope, TAry *paryplo);
    // By a path of names through the proxy files that placed the object;
    // the last name is the object's own.
    template <class TAry>
    bool QueryObjectsByNameList(uint32_t grfq, const uint64_t *anameid, int cnameid, CLo *ploRef,
                                CSpawnable *pspawnScope, TAry *paryplo);
    // The first match or null; a nil name (-1) finds nothing.
    CLo *PFindObjectByName(uint32_t grfq, uint64_t nameid, CLo *ploRef, CSpawnable *pspawnScope);
    CLo *PFindObjectByClass(uint32_t grfq, int32_t cid, CLo *ploRef, CSpawnable *pspawnScope);
    CLo *PFindObjectByNameList(uint32_t grfq, const uint64_t *anameid, int cnameid, CLo *ploRef,
                               CSpawnable *pspawnScope);
    // The first match by name when it is an animation object; else null.
    CLo *PFindAnimationByName(uint32_t grfq, uint64_t nameid, CLo *ploRef, CSpawnable *pspawnScope);
    // The proxy-file nodes a path of names leads to from a scope node (null:
    // the world's default proxy scope). Every match is counted; the first
    // cpproxyMax are stored.
    int QueryProxyFilesByPath(const uint64_t *anameid, int cnameid, const CProxyFile *pproxyScope,
                              int cpproxyMax, CProxyFile **approxy);
    CProxyFile *PFindProxyFileByName(uint64_t nameid, const CProxyFile *pproxyScope);
    CProxyFile *PFindProxyFileByPath(const uint64_t *anameid, int cnameid, const CProxyFile *pproxyScope);

    // The counted locks (worldlocks.cpp). PushLock takes the base lock, plus bit 1 the UI lock,
    // bit 2 the AI lock and bit 4 lock 0x10; PopLock releases them in the same order.
    void PushLock(uint32_t grf);
    void PopLock(uint32_t grf);
    // One lock of the lock set by its bit (0x01..0x80); a counter at 0 stays 0. index is the UI
    // lock's screen variant and the indexed lock's counter (0 or 1).
    void PushLockBit(uint32_t bit, int32_t index = 0);
    void PopLockBit(uint32_t bit, int32_t index = 0);
    void PushAiLock() { PushLockBit(0x08); }
    void PopAiLock() { PopLockBit(0x08); }
    // The holds of the lock of that bit (both indexed counters for 0x20).
    int32_t CLockHolds(uint32_t bit) const;
    bool FIsInputLocked() const { return m_acLock[ilockBase] > 0; }
    bool FIsLock02Held() const { return m_acLock[ilock02] > 0; }
    bool FIsUiLocked() const { return m_acLock[ilockUi] > 0; }
    bool FIsFlag2LockHeld() const { return m_acLock[ilockAi] > 0; }
    bool FIsCounterLockHeld() const { return m_acLock[ilock10] > 0; }
    bool FIsLock40Held() const { return m_acLock[ilock40] > 0; }
    bool FIsLock80Held() const { return m_acLock[ilock80] > 0; }
    // 1 while indexed lock 1 is held, else 0 while indexed lock 0 is held, else -1.
    int32_t GetIndexedLockLevel() const;

    // The nine lock counters, in the world's member order.
    enum : int
    {
        ilockBase,
        ilock02,
        ilock80,
        ilockUi,
        ilockAi,
        ilock10,
        ilockIndexed0,
        ilockIndexed1,
        ilock40,
        clockCounter,
    };

    // Package and world records (worldrecords.cpp).
    void SetPackage(const SCatalogWorld &entry);
    void ClearPackage();
    void SetWorld(const SCatalogWorld &entry);
    // False when the current world's special kind is 3 or 22.
    bool FIsOrdinaryWorld() const;
    // The package's requested packs, else the world's.
    const CAry<uint64_t> *PRequestedPackList() const;
    // The packs loaded only near what needs them: the override list when it is not empty,
    // else the current world's.
    const CAry<uint64_t> *PProximityPackList() const;
    // Saves the hero position, time of day and weather, then asks for a warp back into the
    // current package and world unless a world process is queued.
    void RequestReloadInPlace(uint32_t grf, int32_t value);
    void StoreWorldToProfile();

    // World state (worldstate.cpp).
    int32_t GetWorldStateMode() const { return m_worldStateMode; }
    // Objects with world-state tag `tag` are out of the world in the current mode.
    bool FIsRemovedByWorldState(int32_t tag) const;
    void SetWorldStateVariant(uint8_t bVariant);
    void UpdateWorldStateMode();
    void RefreshWorldState();
    // Recomputes the server feature level from the online configuration; signal 135 on a change.
    void UpdateFeatureLevel();

    // Focus (worldfocus.cpp): the environment's override, else the moving hero, else the main
    // view; zero without a view.
    void GetFocusPos(SVec4 *ppos) const;
    void GetViewFocusPos(SVec4 *ppos) const;
    bool FGetFocusPosIfLoaded(SVec4 *ppos) const;

    // Queues (worldqueues.cpp).
    void QueueDespawn(int cplo, CLo *const *aplo);
    void QueueDeferredDestroy(CLo *plo);
    void FlushDeferredDestroys();
    void PruneHandleLinks();
    // Records a parent link that would close a cycle, for PruneHandleLinks to retry.
    void AddPendingParent(SWorldUpdater *pupd, SWorldUpdater *pupdParent);
    void RemovePendingParent(SWorldUpdater *pupd);
    // Appends a job to the update's job batch; false outside phase 4 or when it is full.
    bool FAddUpdateJob(void (*pfn)(void *), void *pvArg);

    // Timers (worldtimer.cpp): cancels every pending timer without firing it.
    void CancelAllTimers();

    // The warp's light: when no default light exists and no live light is the world's own
    // (local word 0), spawns one from a definition made here and keeps it.
    void EnsureDefaultLight();

    // Views: true saves every view's transform rows into its frozen copy, false restores them.
    void ThawViews(bool fFreeze);

    CAry<CWorldProcess *> m_apwproc;                  // the queue, front first
    CStr m_strStoredSprig;                            // package to return to; empty = none
    CStr m_strStoredWorld;                            // world to return to; empty = none
    int64_t m_hashWorldName = -1;                     // HashName of the current world's name
    CWorldProcess *m_pwprocCur = nullptr;             // the process given Update last; null between
    SVec4 m_posReload = {0, 0, 0, 0};                 // saved hero position of a reload in place
    int32_t m_fReloadPos = 0;                         // m_posReload is set
    CAry<SWorldUpdater *> m_aapupdList[kcUpdateList]; // update lists; null slots are holes
    uint8_t m_fUpdatePending = 1;                     // set by BeginFrame, cleared by every Update
    uint8_t m_fLargeSpawn = 1;                        // a large spawn set was spawned this frame
    uint8_t m_levelLoading = 0;                       // 0, 1 or 2: how much of a frame the pack tick may take
    CBasic *m_pbasicSpawnDefA = nullptr;              // counted: the definition of the loaded world pack
    CBasic *m_pbasicSpawnDefB = nullptr;              // counted: the same for kind-14 packs
    uint8_t m_fRenderHold = 0;
    uint8_t m_fCinematicPlaying = 0;
    uint8_t m_bPresentationMode = kPresentationTransition;
    SPaletteUpload *m_ppalup = nullptr;                // owned; made on first use
    CAry<CRenderClient *> m_apclientDraw{MEMK_Ary};    // main draw clients; null slots are holes
    CAry<CRenderClient *> m_apclientPreDraw{MEMK_Ary}; // pre-draw clients; null slots are holes
    CRenderView *m_prviewMain = nullptr;               // owned; made on first use
    SViewFanout *m_pfanout = nullptr;                  // owned; made on first use
    CAry<CRenderView *> m_aprviewFrame{MEMK_Ary};      // the frame's view records, main first
    SVec4 m_vecOverlayColor = {0, 0, 0, 0};            // the screen-overlay state: the frame's colour
    CView *m_pviewCur = nullptr;                       // owned
    CBasic *m_pbasicDefaultLight = nullptr;            // a reference to the default light, or null
    CView *m_pviewFirst = nullptr;                     // head of the view list; not owned
    CAry<CHandleSlot *> m_aapslotStage[kcStageList];   // frame-stage lists; null slots are holes
    CXp m_xp;                                          // the physics query world
    CDamageSideLists m_damagelists;
    CDamageQueue m_damagequeue;
    CImpactRecordManager m_impactmgr;
    CShockwaveManager m_shockwavemgr;
    CJoltManager m_joltmanager;
    SDefinitionList m_adeflist[kcClassRecord];     // loaded definitions by class id
    SLoList m_alolistType[kcClassRecord];          // live objects by class id
    SLoList m_alolistName[kcNameBucket];           // named objects by name
    SLoList m_alolistNameOwner[kcNameOwnerBucket]; // named objects by (name, owner)
    SProxyFileList m_alistProxyName[kcNameBucket]; // named proxy-file nodes by name
    CProxyFile *m_pproxyDefaultScope = nullptr;    // the scope of proxy paths given none; not counted
    CAry<CLo *> m_aploDestroyed;                   // counted: destroyed objects kept to the frame's end
    SLoList m_lolistRoot;                          // objects at the top of the world
    int32_t m_cFrame = 0; // frames the world has updated; solve stamps compare with it
    // Objects whose motion step gave non-finite values this frame; weak (a
    // despawn nulls its word), so the words must not move: a fixed table.
    static constexpr int kcInvalidMotionMax = 64;
    CLo *m_aploInvalidMotion[kcInvalidMotionMax] = {};
    int32_t m_cInvalidMotion = 0;
    // Appends plo to the invalid-motion table once; false when it is full.
    bool AddInvalidMotion(CLo *plo);
    bool m_fQueryRunning = false;        // queries never nest (their marks would clash)
    int32_t m_acLock[clockCounter] = {}; // holds, never below 0
    CJoy *m_pjoyInputLock = nullptr;     // counted: the base lock's capture of all input

    CWorldSignalListener m_listener;
    SWorldTimer::SList m_listTimerDue = {nullptr, nullptr};         // due now, in scheduling order
    SWorldTimer::SList m_alistTimerClock[3] = {};                   // by clock, due order
    SWorldTimer::SList m_listTimerUnscheduled = {nullptr, nullptr}; // bad clock kinds; never fire
    SWorldRecord m_recPackage;
    SWorldRecord m_recWorld;
    CAry<uint64_t> m_aryhashProximityPackOverride{MEMK_Ary};
    CPackReq *m_preqWorld = nullptr;                // counted; the world's pack request, made at start-up
    CAry<SPendingParent> m_aryupdPending{MEMK_Ary}; // parent links that would close a cycle
    CRefAry<CBasic> m_aryobjPendingOwner{MEMK_Ary}; // their owners, index for index
    CJobBatch *m_pbatchUpdate = nullptr;            // the update's job batch; null outside phases 4 and 5
    int32_t m_cjobUpdateMax = 0;                    // room of m_pbatchUpdate
    bool m_fbatchUpdateHeap = false;                // m_pbatchUpdate came from the heap, not job memory
    CRefAry<CLo> m_aryploDeferredDestroy{MEMK_Ary};
    CListCursorChain m_curchainView; // running walks over the view list
    uint8_t m_fViewsFrozen = 0;
    int32_t m_worldStateMode = 0; // 0..3
    CWorldStateWatcher m_worldstatewatcher;
    uint8_t m_bWorldStateVariant = 0;
    int32_t m_featureLevel = -1; // -1 until first computed
    float m_aflLevelBounds[4] = {-1000000.0f, 1000000.0f, 1000000.0f, 1000000.0f};
    int32_t m_cWarp = 0;         // warps between their Start and their arrival, never below 0
    uint32_t m_cFrameBegun = 0;  // BeginFrame calls
    uint8_t m_fTextureWait = 1;  // warps wait for the terrain's pending tiles
    uint8_t m_fPathSwitch = 0;   // path requests are not batched while a warp covers the screen
    uint8_t m_fWarpCamera = 0;
    uint8_t m_fStoryOverride = 0; // the story's game mode asks for the co-op mode whatever it names
    SVec4 m_posForcedSpawn = {0, 0, 0, 0};
    uint8_t m_fForcedSpawn = 0;
    // The world layer's published state object, not owned; others ask only whether it exists.
    const void *m_pvPublishedState = nullptr;
};

// The large-map flag of the world settings: the world-state modes 2 and 3 exist only with it.
extern uint8_t g_fLargeMap;

// The server feature level other code reads; signal 135 announces a change.
extern int32_t g_featureLevel;

// A token that switches combat off while any one lives.
class CDisableCombat : public CBasic
{
public:
    CDisableCombat();
    ~CDisableCombat() override;
    const SClassRecord *PDescriptor() const override;
    int32_t ClassId() const override;
};
bool FIsCombatDisabled();

// An owner's 8-bit set of the world's locks (a game mod, a script).
class CWorldLockSet
{
public:
    // Pushes or pops exactly the locks whose bits changed, lowest first.
    void SetLockFlags(uint8_t grf);

    uint8_t m_grf = 0;
    int8_t m_iUi = 0;      // the UI lock's screen variant
    int8_t m_iIndexed = 0; // which indexed lock bit 0x20 holds (0 or 1)
};

extern CWorldManager g_worldmgr;
