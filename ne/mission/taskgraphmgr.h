#pragma once

#include "ne/core/ary.h"
#include "ne/core/hashmap.h"
#include "ne/core/str.h"
#include "ne/damage/blackboardpredicate.h"
#include "ne/mission/taskgraph.h"
#include "ne/script/signallistener.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CBasic;
class CBlackboard;
class CLo;
class CTaskStateScratch;
struct SWorldProgress;

// The eight questions every reader of task state answers, the manager from its committed
// records and a scratch from its working copy, in this order.
class CTaskStateReader : public IBlackboardTaskStates
{
public:
    // 1: -1 for an index outside the graph.
    virtual int RunStateByIndex(int16_t iinst) const = 0;
    // 2: -1 for null.
    int RunStateOf(const STaskInst *pinst) const { return pinst ? RunStateByIndex(pinst->m_i) : -1; }
    // 3: an instance's run state, else a node's phase, else -1.
    virtual int RunStateByPath(const STaskPath &path) const = 0;
    // 4
    virtual uint32_t NodeFlagsOf(const STaskNode *pnode) const = 0;
    // 5
    virtual uint8_t TaskFlagsByIndex(int16_t iinst) const = 0;
    // 6: 0 for null.
    uint8_t TaskFlagsOf(const STaskInst *pinst) const { return pinst ? TaskFlagsByIndex(pinst->m_i) : 0; }
    // 7: an instance's task flags, else a non-alias node's flags, else 0.
    virtual uint32_t FlagsByPath(const STaskPath &path) const = 0;
    // 8: an availability rule against this reader's blackboard.
    virtual bool EvaluateRule(const SBlackboardPredicateList *prule) const = 0;

    // The predicates' task-state question: run state by the path of the keys.
    int TaskStateByKeys(int ckey, const uint64_t *akey) const override;

protected:
    ~CTaskStateReader() = default;
};

// Event types.
enum TASKEVK : int32_t
{
    TASKEVK_None = -1,
    TASKEVK_CompleteIfAvailable = 0,
    TASKEVK_SetState = 1,
    TASKEVK_SetTaskFlags = 2,
    TASKEVK_RollbackAll = 3,
    TASKEVK_ResetNode = 4,
    TASKEVK_SetNodeFlags = 5,
    TASKEVK_RollbackNode = 6,
};

// A request to change the live graph; queued, or dispatched at once for the flag changes. Holds
// no references: its pointers point into the bound image, which outlives it.
struct STaskEvent
{
    int32_t m_taskevk = TASKEVK_None;
    const STaskInst *m_pinst = nullptr;
    const STaskNode *m_pnode = nullptr;
    int32_t m_state = TGTS_Complete;
    int32_t m_value = 0;
    uint64_t m_cause = ~0ull;
    int32_t m_reason = TSEEKK_None;
    uint8_t m_grf = 0;
};

// A co-op client's request to the host to complete an instance.
// A breakable's break parts handed to the task system, which breaks them as its task runs:
// at most five part names, the object (weak) and the four values of the mapping.
struct SBreakSequenceMap
{
    SBreakSequenceMap() = default;
    SBreakSequenceMap(const SBreakSequenceMap &) = delete;
    SBreakSequenceMap &operator=(const SBreakSequenceMap &) = delete;
    ~SBreakSequenceMap();

    uint64_t m_ahashPart[5] = {};
    int32_t m_chashPart = 0;
    CBasic *m_pso = nullptr; // weak
    uint64_t m_a = ~0ull;
    uint64_t m_b = 0;
    uint64_t m_c = 0;
    uint64_t m_d = 0;
};

struct STaskCompletionRequest
{
    int32_t m_id;
    int16_t m_iinst;
    int32_t m_tickSent; // -14400 until sent
};

// Where a collecting walk appends nodes without knowing the list's owner.
class ITaskNodeSink
{
public:
    virtual void Append(const STaskNode *pnode) = 0;

protected:
    ~ITaskNodeSink() = default;
};

// The one task-graph manager of the process, reached through PTaskGraphMgr: it binds the
// missions' compiled task graph and keeps, beside it, the live state of every instance and node.
// Nothing changes task state in place: requests are queued as events, worked out on a scratch
// and committed. Main thread only, no lock.
class CTaskGraphMgr : public CTaskStateReader
{
public:
    CTaskGraphMgr();
    virtual ~CTaskGraphMgr();
    CTaskGraphMgr(const CTaskGraphMgr &) = delete;
    CTaskGraphMgr &operator=(const CTaskGraphMgr &) = delete;

    // Registers a breakable's named parts (1 to 5 names; more are cut) with the task system.
    void MapBreakSequence(const uint64_t *ahashPart, int32_t chashPart, CLo *plo, uint64_t a, uint64_t b,
                          uint64_t c, uint64_t d);

    // Start-up: the pack request that keeps the current world's mission packs loaded.
    void CreateMissionPackRequest();

    // Per frame, in this order, early in the frame.
    void FlushCompletionRequests(bool fForce);
    // Dispatches the queued events, oldest first, at most kcEventDrainMax per call; events
    // appended meanwhile run in the same call, after those queued before them.
    void DrainEventQueue();
    void UpdatePolycutPreload();
    void UpdateMissionPackRequest();

    // Per frame, after a simulating world update.
    void EndSimulation();

    // Tells the profile whether the tracked mission's kind allows saving; the world's process
    // queue asks for it when the last priority-0 process has ended.
    void ReportSaveKind();

    // --- Binding and the graph's life
    // Binds an image; false (and the manager left unbound) when the image fails its checks.
    // With cbImage above 0 the image's pointers must also stay within its bytes.
    bool Bind(const STaskGraphImage *pimage, size_t cbImage = 0);
    // The pack link callback of the task-graph chunk: binds, then registers the image's
    // online-configuration keys.
    bool OnGraphLinked(const STaskGraphImage *pimage, size_t cbImage = 0);
    // Makes a bound graph live from the loaded save (null: a new game).
    void GoLive(const SWorldProgress *pprogress, uint32_t grfGameMode);
    // Drops the bound graph and everything that lives beside it (the chunk's unlink).
    void ResetTaskGraph();

    // --- State readers (committed state)
    int RunStateByIndex(int16_t iinst) const override;
    int RunStateByPath(const STaskPath &path) const override;
    uint32_t NodeFlagsOf(const STaskNode *pnode) const override;
    uint8_t TaskFlagsByIndex(int16_t iinst) const override;
    uint32_t FlagsByPath(const STaskPath &path) const override;
    bool EvaluateRule(const SBlackboardPredicateList *prule) const override;

    // --- Lookups
    const STaskNode *PTaskNodeByName(uint64_t hash) const;
    const STaskNode *PNodeByIndex(int16_t inode) const;
    const STaskNode *PTaskNodeByPath(const STaskPath &path) const;
    const STaskNode *PPlainTaskNodeByPath(const STaskPath &path) const;
    // The instance of the path (or of prefix + path when the two fit in a path together), when
    // the live level is at least levelMin.
    const STaskInst *PTaskInstByPath(const STaskPath &path, const STaskPath *ppathPrefix, int levelMin) const;
    const STaskInst *PInst(int16_t iinst) const;
    const STaskNode *PNodeRecord(int16_t inode) const;
    // The instance's owning node, or the first non-alias node up its parent chain.
    const STaskNode *PTaskNodeOfInstance(int16_t iinst) const;
    // The instance's node, or the nearest node up its parent chain, that has a live task group
    // or mission; null when none has.
    const STaskNode *PNearestLiveNode(const STaskInst *pinst) const;
    // True when the node has a live task group or mission.
    bool FHasLiveLink(const STaskNode *pnode) const;
    // Grows with every bind, reset and commit: a cache of graph answers keyed on it is current
    // while it is unchanged.
    int32_t ChangeStamp() const { return m_cBind + m_cCommit; }
    // The task object bound to an instance; null outside the graph or while none is bound.
    CBasic *PTaskObject(int16_t iinst) const;
    const STaskElement *PFindElemInPredecessors(const STaskInst *pinst, uint8_t kind, bool fIgnoreState,
                                                const CTaskStateReader *preader,
                                                const STaskInst **ppinstOut) const;
    // The world a path's task starts in: the world-origin element on the path's instance (live
    // level 1), else on the node's first instance, or on their predecessors whatever their state.
    // The world id, -1 for none; *ppszWorld its name, "" for none.
    int64_t GetWorldOriginOfPath(const STaskPath &path, const char **ppszWorld) const;
    // The worlds the story can use: every world its tasks start in, each once (compared without
    // case), in the order of the instances.
    void CollectWorldNames(std::vector<const char *> *papszWorld) const;
    int GetStoryPartIndex(const STaskNode *pnode) const;
    float GetProgressFraction(int16_t iFirst, int16_t iLast, bool fLeaveOutFirst, bool fLeaveOutLast) const;
    float GetClassCompletion(int32_t iWeightClass) const;
    STaskPath PathOfInst(const STaskInst *pinst) const;
    STaskPath PathOfNode(const STaskNode *pnode) const;
    // The name of a hash from the name table, null when the table does not hold it.
    const char *PszTaskName(uint64_t hash) const;

    // --- State changes
    // Works a requested run state out on the scratch (predecessors forced, dependents
    // re-evaluated); nothing is committed.
    void SetTaskState(CTaskStateScratch *pscratch, const STaskInst *pinst, int target, bool fAdjustFlags);
    // Copies the scratch into the committed records and runs the consequences in order.
    void CommitScratch(const CTaskStateScratch &scratch, int32_t reason, uint64_t cause);
    // Facts of the image, then the fact elements of every complete instance; signal 227 for
    // the manager's own blackboard.
    void ReplayFacts(CBlackboard *pbb) const;
    // A fact recomputed from its initial value over the fact elements of every instance that
    // the reader sees complete; false when it has no value.
    bool ComputeFact(uint64_t hashFact, const CTaskStateReader &reader, class CVariant *pvar) const;
    void RenumberJournal();

    // --- Events
    STaskEvent *AppendEvent();
    void DispatchEvent(const STaskEvent &event);
    void QueueTaskComplete(const STaskInst *pinst);
    void QueueTaskCompleteByPath(const STaskPath &path);
    void QueueTaskState(const STaskInst *pinst, int32_t state, int32_t reason, bool fFlag);
    void QueueRollbackAll();
    void QueueNodeReset(const STaskNode *pnode);
    void QueueNodeRestart(const STaskNode *pnode);
    void SetNodeFlagBits(const STaskNode *pnode, uint32_t grf, bool fRollback, uint64_t cause);
    void SetTaskFlagBits(const STaskInst *pinst, uint32_t grf, uint8_t mode, uint64_t cause);
    void ClearTaskFlagBits(const STaskInst *pinst, uint32_t grf, uint8_t mode, uint64_t cause);
    void ApplyTaskFlags(const STaskInst *pinst, uint8_t grf, uint8_t mode, uint64_t cause);
    void AddCompletionRequest(const STaskInst *pinst);
    void RollbackAll(CTaskStateScratch *pscratch);
    void RollbackRange(CTaskStateScratch *pscratch, int16_t iFirst, int16_t iEnd);
    void CompleteAvailableRoots();
    // Re-decides the mission's dynamic branches from the choices it holds and commits.
    void ApplyDynamicBranches(const class CMission *pmission);
    // The live mission object bound to the node, null when there is none.
    const class CMission *PMissionOfNode(const STaskNode *pnode) const;
    void PredictSuccessors(const STaskInst *pinst, CAry<const STaskInst *> *parypinst);
    // The instances of the node that a rollback of every node would make available again.
    void PredictRollbackRestarts(const STaskNode *pnode, CAry<const STaskInst *> *parypinst);
    // The node natives ACKNOWLEDGE (complete nodes only; answers the would-be flags),
    // ACTIVATE_RUMOR and CLEAR_IS_NEW.
    uint32_t AcknowledgeNode(const STaskNode *pnode);
    void ActivateNodeRumour(const STaskNode *pnode);
    void ClearNodeIsNew(const STaskNode *pnode);

    // --- Flags, facts and walks
    uint32_t ComputeNodeFlags(const STaskNode *pnode, const CTaskStateReader *preader) const;
    void CollectFlagNodes(const STaskInst *pinst, ITaskNodeSink *psink) const;
    void CollectListedInstances(const STaskNode *pnode, CAry<const STaskInst *> *parypinst) const;
    bool FAutoCompleteAllowed(const STaskElement *pelem, const STaskInst *pinst) const;
    void CollectDependents(int ckey, const uint64_t *akey, CAry<int16_t> *paryiinst) const;
    void OnFactChanged(uint64_t hashFact);
    // The time of day entered another period: the conditions keyed "TIME_OF_DAY", "IS_DAY"
    // and "IS_NIGHT" are evaluated again.
    void OnTimeOfDayChanged();
    void CollectNextStops(int16_t iinst, CAry<int16_t> *paryiinst) const;
    bool FCollectPathTo(int16_t iFrom, int16_t iTo, CAry<int16_t> *paryiinstSet) const;
    bool FIsOutsideGameMode(const STaskInst *pinst) const;
    void CollectRepeatableInstances(CAry<int16_t> *paryiinst) const;

    // --- Progress
    void WriteProgress(SWorldProgress *pprogress, uint64_t *phashTracked);
    void LoadProgress(const SWorldProgress *pprogress, uint32_t grfGameMode);
    void ReadProgress(CTaskStateScratch *pscratch, const SWorldProgress *pprogress);
    void SetInitialStates(CTaskStateScratch *pscratch);
    // Stamps the retrain time and marks every live trainer task for retraining.
    void ResetTrainerTasks();

    // --- Handlers of the commit (the node and flag handlers, the element effects)
    virtual void OnNodePhaseChanged(const STaskNode *pnode, int phaseOld, int phaseNew, int32_t reason);
    virtual void OnInstanceStateChanged(const STaskInst *pinst, int stateOld, int stateNew, int32_t reason,
                                        CAry<const STaskNode *> *parypnodeStatus);
    virtual void OnTaskFlagsChanged(const STaskInst *pinst, uint8_t grfOld, uint8_t grfNew, int32_t reason,
                                    uint64_t cause);
    virtual void OnNodeStatusChanged(const STaskNode *pnode, int statusOld, int statusNew, int32_t reason);
    // A node's flags changed other than by a commit: its timers, and the guidance while it is
    // tracked.
    void OnNodeFlagsChanged(const STaskNode *pnode, uint32_t grfOld, uint32_t grfNew);
    // Registers an object on a node; an object serving an instance lends the node its flags.
    void RegisterNodeObject(const STaskNode *pnode, CLo *plo);
    // True for null; else the node must be presentable now (the warp's node, a settling warp,
    // or an available or active node) and of a trackable kind.
    bool FIsTrackableNow(const STaskNode *pnode) const;
    // The set bits of the nearest bit-list element of the instance or its predecessors, run
    // states aside: index 8j + k for bit k of byte j, appended once each.
    void ListBitIndices(const STaskInst *pinst, CAry<uint8_t> *parybIndex) const;
    // False when the path names no instance.
    bool ListBitIndicesByPath(const STaskPath &path, CAry<uint8_t> *parybIndex) const;
    // The instances now available, in index order.
    void CollectCurrentTasks(CAry<const STaskInst *> *parypinst) const;
    // -1 for null, for a node not presentable now or of a kind that is not trackable.
    int GetNotificationListIndex(const STaskNode *pnode) const;
    // Stores the tracked node; the markers and guidance come later.
    void SetTrackedMission(const STaskNode *pnode, bool fNotify, bool fStore);
    // The same by the node's name: -1 clears the tracked node; a name no node has changes nothing.
    void SetTrackedMissionByName(uint64_t hash, bool fNotify, bool fStore);
    // After a world load: the story's world objects spawn. Counted until the story's object
    // placement is built.
    void SpawnWorldObjects() { ++m_cSpawnWorldObjects; }
    // The status of a node from the committed states.
    int ComputeNodeStatus(const STaskNode *pnode) const;
    // The names of every instance, then of every node, each once.
    void BuildSaveLayout(CAry<uint64_t> *paryhash) const;
    void ComputeRewardSplit();
    // The carry-over ledger of rewards from a previous game.
    void BuildLedger();
    // What the whole bound graph can give, per currency: every reward element's amount, and
    // every node's completion experience in the currency of its world. Computed once per bound
    // graph, by whichever comes last of the bind and the experience table; false (nothing
    // computed) while either is missing.
    bool ComputePotentialTotals();
    // The potential total of a currency (HUPK 0..13); 0 outside or before it is computed.
    int32_t PotentialTotal(int32_t hupk) const;
    bool FPotentialTotalsComputed() const { return m_fPotentialComputed != 0; }
    // The points of a currency (HUPK 0..13) that the loaded progress has earned so far; the
    // profile adds its bonus and takes off what was spent. 0 outside.
    int32_t GetKindCount(int32_t hupk) const;

    // --- Task subscriptions by path. A subscriber unsubscribes before it dies; a second
    // subscription of the same pair changes nothing.
    void Subscribe(const STaskPath &path, CLo *plo);
    void Unsubscribe(const STaskPath &path, CLo *plo);
    // Every subscription of the object; for an object going away.
    void UnsubscribeAll(const CLo *plo);
    int CSubscriber(const STaskPath &path) const;

private:
    // Everything of the bound graph released, the manager unbound; the bind counter stays.
    void DropGraph();
    // The join over the predecessors' committed states.
    bool FJoinsCommitted(const STaskInst &inst) const;
    // The close condition through the reader.
    static bool FClosedBy(const STaskInst &inst, const CTaskStateReader &reader);
    bool FIsPresentableNow(const STaskNode *pnode) const;
    // Whether flags that now hold 0x10 on the node refresh the hero's guidance.
    bool FGuidesOnDiscovery(const STaskNode *pnode, uint32_t grfNew) const;

public:
    // One subscription.
    struct SSubscription
    {
        STaskPath m_path;
        CLo *m_plo;
    };

    // Handles the signals the manager subscribes to.
    class CListener : public CSignalListener
    {
    public:
        void OnSignal(int32_t signalNumber, CSignalArgs *pargs) override;
    };

    // A name list an availability rule refers to, beside the instance that holds the rule.
    struct SRuleRef
    {
        int16_t m_iinst;
        int32_t m_ckey;
        const uint64_t *m_akey;
    };

    static constexpr int kcEventDrainMax = 8192;
    static constexpr int kcbitRequestId = 10;
    static constexpr int32_t kidRequestFirst = 1023;

    CListener m_listener;
    const STaskGraphImage *m_pimage = nullptr;
    const STaskInst *const *m_apinst = nullptr;
    const STaskNode *const *m_apnode = nullptr;
    STaskInstState *m_ainststate = nullptr;
    STaskNodeState *m_anodestate = nullptr;
    CBasic **m_apuiNode = nullptr;
    int16_t m_cinst = 0;
    int16_t m_cnode = 0;
    CHashMap m_mpInstByName;   // instance name hash -> const STaskInst *
    CHashMap m_mpNameByHash;   // name hash -> const STaskName *
    CHashMap m_mpNameByString; // string hash of the name -> const STaskName *
    int32_t m_nLive = 0;       // 0 no graph, 1 bound, 2 live
    static constexpr int kcCurrencyPotential = 14; // HUPK values
    int32_t m_acurrencyPotential[kcCurrencyPotential] = {};
    uint8_t m_fPotentialComputed = 0; // for the bound graph
    int32_t m_acurrencyEarned[kcCurrencyPotential] = {}; // of the loaded progress
    int32_t m_cBind = 0;
    int32_t m_cLoad = 0; // graphs bound so far; resets do not count
    int32_t m_cSpawnWorldObjects = 0;
    const STaskNode *m_pnodeTracked = nullptr;
    int32_t m_nGuidePriorityTop = -1;
    int32_t m_keyGuideTop = -1;
    CHashMap m_mpGuide;
    CHashMap m_mpOrderStamp; // instance index -> order stamp
    CHashMap m_mpSystemic;   // node name hash -> world id
    CHashMap m_mpNodeOrigin; // node name hash -> world id
    CHashMap m_mpAttached;   // instance index -> attached objects
    int32_t m_nOrderStampLast = 0;
    uint32_t m_grfGameMode = 0;
    CAry<STaskEvent> m_aryevent;
    uint8_t m_fGraphChanged = 0;
    int32_t m_reasonCur = TSEEKK_None;
    uint64_t m_causeCur = ~0ull; // the cause of the commit in progress, beside its reason
    int32_t m_cCommit = 0;
    CAry<SSubscription> m_arysub;
    CBlackboard *m_pbb = nullptr; // counted
    CHashMap m_mpRuleByRef;       // reference-key hash -> index into m_aryruleref
    CHashMap m_mpRuleByFact;      // fact name hash -> instance index
    CHashMap m_mpTrigger;         // trigger name hash -> instance index
    CAry<SRuleRef> m_aryruleref;
    CAry<STaskCompletionRequest> m_aryreq;
    int32_t m_idReqNext = kidRequestFirst;
    int16_t m_nJournalLast = 0;
    int32_t m_tickLastChange = -14400;
    int64_t m_cEventDropped = 0; // events a drain had to discard past its limit
    // "MAP_SEQUENCE_TO_TASK": the mappings in the order they came; each keeps its own address.
    std::vector<std::unique_ptr<SBreakSequenceMap>> m_arybreakseqmap;
    // The story's current hero-site name hash (-1 none) and the two level packs a warp loads
    // for the story's mission world (empty: none).
    int64_t m_hashHeroSite = -1;
    CStr m_astrLevelPack[2];
};

CTaskGraphMgr *PTaskGraphMgr();
// The text of a path: the names joined by "|", "Nil" for -1, "<invalid>" for an unknown
// hash, "<empty>" for no hashes.
void TaskPathToText(const STaskPath &path, char *pchOut, int cchOut);
// h = h * 31 + fold(name) * 611957 over the names, 32 bits: the key of a name list.
uint32_t HashRuleKey(int ckey, const uint64_t *akey);
// Per node kind (0..33): trackable, and the objectives' notification list (-1 none).
bool FIsNodeKindTrackable(uint32_t nodek);
int NotificationListIndexOfKind(uint32_t nodek);
extern CTaskGraphMgr g_taskgraphmgr;
