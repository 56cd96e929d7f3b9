#pragma once

#include "ne/core/ary.h"
#include "ne/core/str.h"
#include "ne/math/vec.h"
#include "ne/object/lo.h"
#include "ne/object/lodata.h"
#include "ne/phys/xp.h"
#include "ne/reflect/classrec.h"
#include "ne/world/handleslot.h"
#include "ne/world/worldupdater.h"

#include <cstdint>

class CBasic;
class CProxyFile;
template <class T> class CScratchAry;
class CView;
class CWorldProcess;
struct SWarpOptions;
struct SWarpParams;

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

// The one world object of the process: its update lists and update phases, the world-process
// queue, the world's side of every frame (render hold, presentation mode, the current view)
// and the physics query world. One static instance, g_worldmgr; main thread only, no lock.
class CJoy;

class CWorldManager
{
public:
    CWorldManager();
    CWorldManager(const CWorldManager &) = delete;
    CWorldManager &operator=(const CWorldManager &) = delete;
    // Destroys the queued processes and the current view.
    ~CWorldManager();

    // Start-up.
    void Init();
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

    // Warps (warprequest.cpp). Refused while processes are queued unless the parameters carry a
    // reload index or the options queue it; otherwise started as FCanStartProcess does.
    bool RequestWarp(const SWarpParams &params, const SWarpOptions &options);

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
    // Serves one frame-stage list: null slots are skipped and closed up, clients added during
    // the run are served in it. With fPausedCameras (list 11 while the camera clock stands)
    // only camera modes are called, through their paused update.
    void RunStageList(int iList, bool fPausedCameras);
    // The view list (added world views, the first one the main view).
    void LinkView(CView *pview);
    void UnlinkView(CView *pview);
    // The number of palette instances registered in the frame.
    int EndFrame();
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
    // One lock of the lock set by its bit (0x01..0x80); a counter at 0 stays 0.
    void PushLockBit(uint32_t bit);
    void PopLockBit(uint32_t bit);
    int32_t CLockHolds(uint32_t bit) const;
    bool FIsInputLocked() const { return CLockHolds(0x01) > 0; }
    bool FIsLock02Held() const { return CLockHolds(0x02) > 0; }
    bool FIsUiLocked() const { return CLockHolds(0x04) > 0; }
    bool FIsLock40Held() const { return CLockHolds(0x40) > 0; }
    bool FIsLock80Held() const { return CLockHolds(0x80) > 0; }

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
    CView *m_pviewCur = nullptr;                     // owned
    CView *m_pviewFirst = nullptr;                   // head of the view list; not owned
    CAry<CHandleSlot *> m_aapslotStage[kcStageList]; // frame-stage lists; null slots are holes
    CXp m_xp;                                        // the physics query world
    SDefinitionList m_adeflist[kcClassRecord];       // loaded definitions by class id
    SLoList m_alolistType[kcClassRecord];            // live objects by class id
    SLoList m_alolistName[kcNameBucket];             // named objects by name
    SLoList m_alolistNameOwner[kcNameOwnerBucket];   // named objects by (name, owner)
    SProxyFileList m_alistProxyName[kcNameBucket];   // named proxy-file nodes by name
    CProxyFile *m_pproxyDefaultScope = nullptr;      // the scope of proxy paths given none; not counted
    CAry<CLo *> m_aploDestroyed;                     // counted: destroyed objects kept to the frame's end
    SLoList m_lolistRoot;                            // objects at the top of the world
    int32_t m_cFrame = 0; // frames the world has updated; solve stamps compare with it
    // Objects whose motion step gave non-finite values this frame; weak (a
    // despawn nulls its word), so the words must not move: a fixed table.
    static constexpr int kcInvalidMotionMax = 64;
    CLo *m_aploInvalidMotion[kcInvalidMotionMax] = {};
    int32_t m_cInvalidMotion = 0;
    // Appends plo to the invalid-motion table once; false when it is full.
    bool AddInvalidMotion(CLo *plo);
    bool m_fQueryRunning = false;    // queries never nest (their marks would clash)
    int32_t m_acLock[8] = {};        // holds of the locks 0x01..0x80, by bit index
    CJoy *m_pjoyInputLock = nullptr; // counted: the base lock's capture of all input
};

// An owner's 8-bit set of the world's locks (a game mod, a script).
class CWorldLockSet
{
public:
    // Pushes or pops exactly the locks whose bits changed, lowest first.
    void SetLockFlags(uint8_t grf);

    uint8_t m_grf = 0;
};

extern CWorldManager g_worldmgr;
