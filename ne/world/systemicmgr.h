#pragma once

#include "ne/core/ary.h"
#include "ne/math/vec.h"
#include "ne/math/xform.h"
#include "ne/object/lo.h"
#include "ne/script/signallistener.h"
#include "ne/world/handleslot.h"

#include <cstdint>
#include <memory>
#include <vector>

class CBasic;
class CHeroDestination;
class CXo;
class CScoringEngine;
class CStep;
class CSystemicBinding;
class CSystemicManager;
class CSysencRejectVolume;
struct SSystemicSiteSlot;

constexpr int32_t kcidSystemicManager = 356;
// The manager listens to these while it is in the world.
constexpr int32_t kSignalCharacterAttacked = 86; // argument 0: the attacking character
constexpr int32_t kSignalProxyTaskState = 169;   // argument 0: the proxy's name, 1: the task state
constexpr int32_t kProxyTaskStateCompleted = 4;

// Pool kinds ("SYSSPAWNK").
enum sysspawnk : int32_t
{
    SYSSPAWNK_RealityBubble = 0, // around a spot search of the pool's own scoring set
    SYSSPAWNK_OnRoad = 1,        // at roads ahead of the hero
    SYSSPAWNK_Resource = 2,      // only at systemic sites
};

constexpr int kcSystemicSiteSlot = 32; // one per "FSYSSITEK" bit
constexpr int kcSystemicTaskRule = 4;  // task rules one entry may name
constexpr int kcSystemicRecent = 8;    // proxies a pool remembers having spawned
constexpr int kcSystemicTaskPath = 5;  // node names of a task path
constexpr int32_t kcSystemicUnbounded = 2147483647;

// One candidate proxy within a site slot; rule fields index the slot's rule arrays, -1 none.
struct SSystemicEntry
{
    uint64_t m_hashProxy;
    float m_weight;      // at least 0
    float m_distSpacing; // at least 0: to a live instance of the same proxy
    int16_t m_iTimeOfDayRule = -1;
    int16_t m_iRumorRule = -1;
    int16_t m_iLocationRule = -1;
    int16_t m_iUnused = -1;
    int16_t m_aiTaskRule[kcSystemicTaskRule] = {};
    int32_t m_cTaskRule = 0;

    // Time of day, task states, rumours and location allow the entry at the position; the first
    // rule that fails writes its reason (8 time of day, 9 task, 10 location, 11 rumour).
    bool FRulesPass(const SVec4 &pos, const SSystemicSiteSlot &slot, int32_t *preason) const;
};
static_assert(sizeof(SSystemicEntry) == 40);

// Why a spawn was refused.
enum sysspawnreason : int32_t
{
    SYSSPAWNREASON_None = 0,
    SYSSPAWNREASON_NoEntry = 1,
    SYSSPAWNREASON_NoProxy = 2,
    SYSSPAWNREASON_ForbiddenSection = 4,
    SYSSPAWNREASON_OffMesh = 5,
    SYSSPAWNREASON_PoolSpacing = 6,
    SYSSPAWNREASON_GroupSpacing = 7,
    SYSSPAWNREASON_ProxySpacing = 8, // also: time of day
    SYSSPAWNREASON_TimeOfDay = 8,
    SYSSPAWNREASON_Task = 9,
    SYSSPAWNREASON_Location = 10,
    SYSSPAWNREASON_Rumor = 11,
};

// A proxy a site visit chose for one of the site's points, spawned once its place is on the
// loaded path mesh.
struct SSystemicPendingSpawn
{
    SSystemicPendingSpawn(const SXform &xform, CLo *psite);
    SSystemicPendingSpawn(SSystemicPendingSpawn &&pending) noexcept;
    SSystemicPendingSpawn &operator=(SSystemicPendingSpawn &&pending) noexcept;
    ~SSystemicPendingSpawn();

    SXform m_xform;
    CBasic *m_pbasicSite = nullptr; // weak: the proxy site
};

// The manager's visit of one systemic site: its points are filled once from the resource pools.
struct SSystemicSiteVisit
{
    SSystemicSiteVisit() = default;
    SSystemicSiteVisit(const SSystemicSiteVisit &) = delete;
    SSystemicSiteVisit &operator=(const SSystemicSiteVisit &) = delete;
    ~SSystemicSiteVisit();

    // Each visit point that takes part for a resource pool gets a proxy of that pool; the
    // earlier pool wins a point.
    void ChooseSpawns(CSystemicManager *pmgr);
    // The pending spawns on the loaded mesh are spawned (on an allowed section) and done with;
    // the others wait.
    void SpawnPending();

    CBasic *m_pbasicOwner = nullptr; // weak: the site's object
    int32_t m_state = 0;             // 0 new, 1 choosing, 2 spawning, 3 waiting, 4 done
    int32_t m_tickWait = 0;
    std::vector<SSystemicPendingSpawn> m_apending;
};

// A task-state test: the task at the path is (or is not) in the state.
struct SSystemicTaskRule
{
    int32_t m_tgts;
    uint64_t m_ahashPath[kcSystemicTaskPath];
    int32_t m_cPath;
    bool m_fMustEqual;

    bool operator==(const SSystemicTaskRule &rule) const;
};

// A crier-rumour test: a rumour of the kinds is (or is not) available.
struct SSystemicRumorRule
{
    int32_t m_grfCrier;
    bool m_fMustBeAvailable;
};
static_assert(sizeof(SSystemicRumorRule) == 8);

// The proxies a pool may spawn at one kind of site, and their rules.
struct SSystemicSiteSlot
{
    float m_probability = 0.0f; // chance that a systemic site of this kind takes part
    std::vector<SSystemicEntry> m_aentry;
    std::vector<int32_t> m_agrfTimeOfDay; // each value once
    std::vector<SSystemicTaskRule> m_ataskrule;
    std::vector<SSystemicRumorRule> m_arumorrule;
    std::vector<int32_t> m_agrfLocation; // each value once
};

// One spawned encounter of a pool; a record whose object is null is free.
struct SSystemicInstance
{
    SSystemicInstance() = default;
    SSystemicInstance(const SSystemicInstance &) = delete;
    SSystemicInstance &operator=(const SSystemicInstance &) = delete;
    ~SSystemicInstance();

    // Sets up a free record for a proxy-file node just spawned from the proxy; the record is
    // active (scram state 0) afterwards.
    void Init(int64_t hashProxy, CBasic *pbasicObject, CLo *ploSite, int32_t iSpawnPoint, int32_t kind);
    // The sphere around its live characters (or its child's position without any); while it is
    // active, how far the hero has engaged with it follows.
    void UpdateBounds();
    // Engagement only rises; each change stamps the tick.
    void UpdateEngagement(const std::vector<CStep *> &apstep);
    // Bounds first, then the scram rules of its state until the state settles; the reject
    // volumes are those its pool's turn collected.
    void Update(CSystemicManager *pmgr, const std::vector<CSysencRejectVolume *> &apvolumeReject,
                const std::vector<CHeroDestination *> &apdest, int32_t iPool, int32_t iInstance);
    // No hero, or the hero is at least that far from its sphere.
    bool FHeroAtLeast(float dist) const;
    // The volume is added, rejects one of its kinds, is not its own object and meets its sphere.
    bool FRejectedBy(const CSysencRejectVolume *pvolume) const;
    // Its proxy decides: leave (state 1) or vanish (state 2). Nothing once gone.
    void Scram(int32_t reason, int32_t iPool, int32_t iInstance);
    void SetScramState(int32_t state);
    // Its proxy-file instance is unspawned; an instance the hero engaged with (approached,
    // engaged or completed) starts its proxy's cooldown, or that of every proxy of its group.
    void Release();
    // The members of every roster under its object.
    std::vector<CStep *> Characters() const;
    // The spawn point leaves its site's used spawn points.
    void FreeSpawnPoint();

    int64_t m_hashProxy = -1;
    CBasic *m_pbasicObject = nullptr; // weak
    CBasic *m_pbasicChild = nullptr;  // weak
    CBasic *m_pbasicSite = nullptr;   // weak
    SVec4 m_sphere = {0, 0, 0, 500.0f};
    int32_t m_iSpawnPoint = -1;
    int32_t m_tickSpawn = -14400;
    int32_t m_scramState = -1; // -1 free, 0 active, 1 leaving, 2 gone
    int32_t m_grfKind = 0;
    int32_t m_engagement = 0;
    int32_t m_tickEngagement = -14400;
    int32_t m_cAware = 0;
};

// One "ADD_POOL": where and how many of its proxies may be live.
struct SSystemicPool
{
    SSystemicPool() = default;
    SSystemicPool(const SSystemicPool &) = delete;
    SSystemicPool &operator=(const SSystemicPool &) = delete;
    ~SSystemicPool();

    // Newest first: the head moves back one place and takes the name.
    void PushRecent(int64_t hashProxy);
    // At the start of the pool's turn: instances that vanished leave the list; the others are
    // updated, and those gone or (after their first six seconds) out of the search radius of
    // the hero are released.
    void UpdateInstances(CSystemicManager *pmgr, int32_t iPool);
    // The proxy site moves to the frame and spawns; a free record takes what it resolved to.
    // The spawned object, or null.
    CBasic *SpawnInstance(const SXform &xform, CLo *psite, int32_t kind, CLo *ploSite, int32_t iSpawnPoint);

    CBasic *m_pbasicScoring = nullptr; // weak: the template of its spot searches
    uint64_t m_hashName = 0;
    float m_dtDelayMin = 0.1f, m_dtDelayMax = 0.1f; // seconds it rests after each turn
    int32_t m_kind = SYSSPAWNK_RealityBubble;
    int32_t m_iPoolGroup = -1;
    int32_t m_cMax = kcSystemicUnbounded;
    float m_distSpacing = 0.0f;
    float m_radiusSearch = 15000.0f;
    int32_t m_grfSite = 0;      // every site kind configured for it
    int32_t m_grfProxyKind = 0; // 1 << kind of every proxy its entries name, set when added
    bool m_fDuringWarp = false;
    bool m_fNoExclusion = false;
    SSystemicSiteSlot m_aslot[kcSystemicSiteSlot];
    int32_t m_cSlot = kcSystemicSiteSlot;
    std::vector<SSystemicInstance> m_ainstance; // as many as the maximum count, made up front
    std::vector<int32_t> m_aiActive;
    int32_t m_iRecentHead = 0;
    int32_t m_cRecent = 0;
    int64_t m_ahashRecent[kcSystemicRecent] = {};
    int32_t m_tickNextTurn = -14400;
};

// A group of pools whose instances keep a spacing between them all.
struct SSystemicPoolGroup
{
    struct SItem
    {
        uint64_t m_hashPool;
        int32_t m_iPool; // -1 until a pool of that name is found
    };
    uint64_t m_hashName = 0;
    std::vector<SItem> m_aitem;
    float m_distSpacing = 0.0f;
};

// How the systemic manager spawns one proxy (a proxy site whose instances are the encounters).
struct SSystemicProxyConfig
{
    SSystemicProxyConfig() = default;
    SSystemicProxyConfig(const SSystemicProxyConfig &) = delete;
    SSystemicProxyConfig &operator=(const SSystemicProxyConfig &) = delete;
    ~SSystemicProxyConfig();

    uint64_t m_hashProxy = ~0ull;
    int64_t m_hashGroup = -1;       // -1: none
    CBasic *m_pbasicSite = nullptr; // weak: the proxy site of that name
    int32_t m_sysenck = -1;         // -1: none
    int32_t m_grfRoad = 7;
    float m_dtCooldown = 0.0f; // seconds
    bool m_fStrictNav = false;
    bool m_fLeaveOnScram = true;
    bool m_fCountsTowardThresholds = true;
};

// Manager states.
enum sysmgrstate : int32_t
{
    SYSMGRSTATE_Removed = -1,
    SYSMGRSTATE_Disabled = 0,
    SYSMGRSTATE_CoopPaused = 1,
    SYSMGRSTATE_Idle = 2,
    SYSMGRSTATE_PoolTurn = 3,
    SYSMGRSTATE_BubbleSearch = 4,
    SYSMGRSTATE_RoadSearch = 5,
    SYSMGRSTATE_Spawn = 6,
};

// The proxies the hero engaged with lately may not reappear until their cooldown ends. Shared
// by every manager; at most 32 records.
struct SSystemicCooldown
{
    uint64_t m_hashProxy;
    int32_t m_tickStart;
    int32_t m_tickEnd;
};
constexpr int kcSystemicCooldownMax = 32;
// The running and ended records.
const std::vector<SSystemicCooldown> &SystemicCooldowns();
void ClearSystemicCooldowns();
// Whether a record of the proxy still runs. Walking the table re-bases records whose start lies
// in the future (the clock went back) and removes those that ended.
bool FSystemicCooldownRunning(uint64_t hashProxy);

// The systemic manager: spawns the open world's unscripted encounters from the proxies its
// script configures. At most one is active, the one last added to the world. Main thread.
class CSystemicManager final : public CLo
{
public:
    CSystemicManager() = default;
    CSystemicManager(const CSystemicManager &) = delete;
    CSystemicManager &operator=(const CSystemicManager &) = delete;
    ~CSystemicManager() override;
    QM_CLASS_IDENTITY(kcidSystemicManager)

    // Becomes the active manager; every added systemic proxy site is handed to its configuration.
    void OnAdd() override;
    // Stops being the active manager if it was.
    void OnRemove() override;

    // "CONFIGURE_PROXY": nothing when the proxy has a configuration; otherwise a new one, which
    // takes the proxy site of that name (in the manager's owner's scope) when there is one.
    SSystemicProxyConfig *ProxyConfigure(uint64_t hashProxy, int64_t hashGroup = -1, int32_t sysenck = -1,
                                         int32_t grfRoad = 7, float dtCooldown = 0.0f,
                                         bool fStrictNav = false, bool fLeaveOnScram = true,
                                         bool fCountsTowardThresholds = true);
    SSystemicProxyConfig *PFindProxyConfig(uint64_t hashProxy) const;
    // A proxy site joins the world: the configuration named by its definition's name takes it.
    void SetProxyObject(CLo *psite);
    // The cooldown of the proxy (a group's proxies all have theirs) starts now.
    void StartCooldown(const SSystemicProxyConfig *pconfig) const;

    // Runs the old state's exit work, joins or leaves the frame's stage list and the signals,
    // and runs the new state's entry work; nothing when unchanged.
    void SetState(int32_t state);
    // Once a frame while in the world: disabled without a hero that may meet systemic
    // encounters or in New Game Plus, paused in the co-op mode, else the pools take turns.
    void StageUpdate();
    // Advances the current pool's turn until the state stops changing.
    void Step();
    // The next pool after the current one, in turn order, whose time has come and whose
    // during-warp flag matches whether a warp runs; -1 when none.
    int32_t PickNextPool() const;
    // A warp unloads the world: a running turn ends and every instance is released.
    void OnWarpUnload();
    // A warp reached its end: every eligible pool takes one turn now.
    void SpawnAllNow();
    // The spot search's terms: the hero (or the frame), the hero's heading, the reject volumes
    // and the live instances to keep away from, and the box around the frame's position.
    void AddExclusionTerms(const SSystemicPool &pool, CLo *ploHero, const SXform &xform, float radius,
                           CScoringEngine *pengine, SVec4 *pposMin, SVec4 *pposMax);
    // A search at the roads ahead of the hero; nothing without a road network.
    void StartRoadSearch();
    // A weighted choice among the entries of the pool's slot that the rules, cooldowns, reject
    // volumes and hero destinations allow at the frame; null when none.
    const SSystemicEntry *PickEntry(SSystemicPool &pool, int32_t iSite, int32_t grfRoad, const SXform &xform);
    // An entry's proxy site when its place is on an allowed section (moved onto one when it may
    // be) and keeps the spacings, or null with the reason. The frame's position may move.
    CLo *ChooseSpawn(SSystemicPool &pool, int32_t iSite, int32_t grfRoad, SXform &xform,
                     const std::vector<SSystemicPendingSpawn> *papending, int32_t *preason);
    // A site joins the world: a visit is queued (not in the co-op mode, nor for a site without
    // visit points).
    void QueueSiteVisit(CSystemicBinding *pbinding);
    // The site's object leaves: its visit goes.
    void ForgetSiteVisit(const CBasic *pbasicOwner);
    // Each frame: visits advance until their state settles; done ones go.
    void UpdateSiteVisits();
    // Both pool indices become -1 and every active instance of every pool is released.
    void ClearInstances();
    // Signal 86 (a character attacked) and 169 (a proxy's task state changed), while in the world.
    void OnSignal(int32_t signalNumber, CSignalArgs *pargs);
    // "SCRAM_SYSTEMIC": the active instance of the object is scrammed unless it already leaves or
    // is gone; false when no active instance spawned it.
    bool ScramObject(const CBasic *pbasicObject);
    // "SET_XO_ROOT_FOR_SYSTEMIC": the active instance of the object takes the root as its child.
    void SetXoRoot(const CBasic *pbasicObject, CBasic *pbasicRoot);
    // The volume's kinds changed: the active instances it now rejects are scrammed, unless the
    // hero is near or they know of the hero.
    void ScramRejected(const CSysencRejectVolume *pvolume);
    // The first active instance that spawned the object, or null.
    SSystemicInstance *PFindInstance(const CBasic *pbasicObject);
    // "IS_HERO_INSIDE_BUDDY_MISSION_SYSENC_REJECT_VOLUME" and
    // "IS_HERO_INSIDE_JOURNAL_MISSION_SYSENC_REJECT_VOLUME": the hero stands in an added reject
    // volume whose live task object is of one of the mission types.
    bool FIsHeroInsideBuddyMissionRejectVolume() const;
    bool FIsHeroInsideJournalMissionRejectVolume() const;

    // "ADD_POOL": ignored for an unbounded count unless the kind is Resource, and without a
    // scoring set below Resource. The delays are raised to 0.1 and ordered; a negative count
    // is 0. An unbounded pool makes no instance records.
    void AddPool(uint64_t hashName, int32_t kind, int32_t cMax = kcSystemicUnbounded, CBasic *pbasicScoring = nullptr,
                 SVec4 vecDelay = SVec4{4, 5, 0, 0}, float distSpacing = 0.0f, float radiusSearch = 15000.0f,
                 bool fDuringWarp = false, bool fNoExclusion = false);
    // "ADD_POOL_GROUP": the pools are found by name when the manager is added.
    void AddPoolGroup(uint64_t hashName, const uint64_t *ahashPool, int chashPool, float distSpacing = 0.0f);
    // "CONFIGURE_SITE": the last pool's slots of the kinds take the probability (clamped to
    // [0, 1], 0 for not a number) and the kinds become the current site mask.
    void ConfigureSite(int32_t grfSite, float probability = 1.0f);
    // "ADD_ENTRY": an entry for the proxy in each current slot of the last pool.
    void AddEntry(uint64_t hashProxy, float weight = 1.0f, float distSpacing = 0.0f);
    // The rules apply to the last entry of each current slot of the last pool that has one.
    void TimeOfDayRule(int32_t grfTimeOfDay);          // "TIME_OF_DAY_RULE"
    void LocationRule(int32_t grfLocation);            // "LOCATION_RULE"
    // "TASK_RULE" (fMustEqual) and "NOT_TASK_RULE"; -1 names leave the path. An entry keeps at
    // most four task rules.
    void TaskRule(int32_t tgts, const uint64_t *ahashPath, int chashPath, bool fMustEqual);
    // "RUMOR_AVAILABLE_RULE" (fMustBeAvailable) and "NO_RUMOR_AVAILABLE_RULE".
    void RumorRule(int32_t grfCrier, bool fMustBeAvailable);

    // The proxy names of a group, or null.
    const CAry<uint64_t> *PProxyGroup(uint64_t hashGroup) const;
    // The pool being updated, or null.
    SSystemicPool *PCurrentPool();

    std::vector<std::unique_ptr<SSystemicPool>> m_apool; // in declaration order
    std::vector<SSystemicPoolGroup> m_apoolgroup;
    int32_t m_grfSiteCurrent = 0; // the kinds the last "CONFIGURE_SITE" chose
    int32_t SUPPRESS_NEW_SYSTEMICS_NPC_THRESHOLD = kcSystemicUnbounded;
    int32_t UNSPAWN_SYSTEMICS_NPC_THRESHOLD = kcSystemicUnbounded;
    float SYSTEMIC_MIN_SPACING = 0.0f;
    float SCRAM_MIN_DISTANCE = 0.0f;
    int32_t m_state = -1; // -1: not in the world
    int32_t m_iPoolCurrent = -1;
    int32_t m_iPoolPrevious = -1;
    float m_phaseRandom = DrawPhase(); // [0, 1): staggers the systemic sites' visit points
    CScoringEngine *m_pengine = nullptr; // counted: the running or last spot search
    CBasic *m_pbasicSiteSpawn = nullptr; // weak: the site of the chosen spot
    int32_t m_iSpawnPoint = -1;          // the chosen spot's spawn point of that site
    int32_t m_iSite = -1;                // site kind of the chosen spot
    int32_t m_grfRoad = 0;
    SXform m_xformSpawn = g_xformIdentity;
    std::vector<std::unique_ptr<SSystemicSiteVisit>> m_avisit;

private:
    // The frame's stage-list client (list 0) of the manager.
    class CStageClient final : public CHandleSlot
    {
    public:
        explicit CStageClient(CSystemicManager *pmgr) : CHandleSlot(0), m_pmgr(pmgr) {}
        void Run() override { m_pmgr->StageUpdate(); }
        CBasic *POwner() override;
        CSystemicManager *m_pmgr;
    };
    // The manager's subscriptions to signals 86 and 169.
    class CListener final : public CSignalListener
    {
    public:
        explicit CListener(CSystemicManager *pmgr) : m_pmgr(pmgr) {}
        void OnSignal(int32_t signalNumber, CSignalArgs *pargs) override { m_pmgr->OnSignal(signalNumber, pargs); }
        CSystemicManager *m_pmgr;
    };
    struct SProxyGroup
    {
        uint64_t m_hashGroup;
        CAry<uint64_t> m_ahashProxy{MEMK_Object};
    };
    static float DrawPhase();
    // A new spot search of the pool's scoring set, replacing the last, with the exclusion terms
    // around the hero; null when none could be made.
    CScoringEngine *PNewSearch(const SSystemicPool &pool, const CXo *pxoHero, SVec4 *pposMin, SVec4 *pposMax);
    // The pool's spot search around the hero starts.
    void BeginBubbleSearch();
    // A finished search gives the spawn frame, site kind, site and spawn point.
    void TakeSearchResult(int32_t stateOld);
    // The chosen spot gets a proxy of the current pool.
    void SpawnChosen();
    // Leaving the searching states for good: an unfinished search takes one more step, then goes.
    void DropSearch(int32_t stateOld, int32_t state);
    static bool FHeroOnLoadedSection();
    // The last pool's slots of the current site mask; fWithEntry skips slots without entries.
    template <class Fn> void ForCurrentSlots(bool fWithEntry, Fn fn);

    CAry<SSystemicProxyConfig *> m_apconfig{MEMK_Object}; // owned; weak references point into them
    std::vector<SProxyGroup *> m_apgroup;                 // owned

public:
    CStageClient m_stageclient{this};
    CListener m_listener{this};
};

// The active manager, or null.
CSystemicManager *PActiveSystemicManager();
