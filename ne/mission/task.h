#pragma once

#include "ne/core/ary.h"
#include "ne/core/refary.h"
#include "ne/object/lo.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/world/handleslot.h"

#include <cstdint>

struct STaskElement;
struct STaskInst;
struct STaskNode;

// States of a task of the mission task graph that mean it has ended.
constexpr int32_t ktaskstateDone = 4;
constexpr int32_t ktaskstateFailed = 5;

constexpr int32_t kcidTask = 388;
constexpr int32_t kcidTaskGroup = 389;
constexpr int32_t kcidMission = 390;
constexpr int32_t kcidTrainerTask = 394;

// A task object: the world-side face of one instance of the mission task graph. So far what
// the graph asks of it: the instance it is bound to, the state a script waits on, and the
// standoff garrisons that joined it. Main thread.
class CTask : public CLo
{
public:
    CTask();
    ~CTask() override;
    QM_CLASS_IDENTITY(kcidTask)
    bool FWeakRefs() const override { return true; }
    void Despawn() override;

    const STaskInst *PTaskInst() const { return m_pinst; }

    // Stores the instance and becomes its live task object, so that objects whose task slot
    // names the instance find this task; a previous binding is let go first.
    void BindInst(const STaskInst *pinst);
    // Lets go of the instance; the instance's record forgets this task when it still holds it.
    virtual void Unbind();

    // A standoff garrison joins at the end of the list; leaving keeps the others' order.
    void AddGarrison(CLo *plo);
    void RemoveGarrison(CLo *plo);
    const CRefAry<CLo> &Garrisons() const { return m_aryploGarrison; }

    const STaskInst *m_pinst = nullptr; // set on linking, cleared on despawn
    int32_t m_state = 0;

private:
    int16_t m_iinstBound = -1; // the record written; kept apart from the image, which may be gone
    CRefAry<CLo> m_aryploGarrison;
};

// The object as a task object (any class of the task tree); null for any other.
CTask *PTaskOf(CBasic *pbasic);

// A task object bound to a node: a task group.
class CTaskGroup : public CTask
{
public:
    ~CTaskGroup() override;
    QM_CLASS_IDENTITY(kcidTaskGroup)

    // Stores the node and becomes its live group object; a previous binding is let go first.
    void BindNode(const STaskNode *pnode);
    void Unbind() override;

    const STaskNode *m_pnode = nullptr; // set on linking, cleared on despawn

private:
    int16_t m_inodeBound = -1;
};

// The instances picked for one branch key; empty when none were.
struct STaskBranchChoice
{
    const uint16_t *m_aiinst = nullptr;
    int m_c = 0;

    bool FContains(int iinst) const;
};

// A mission: a task group that also carries the dynamic branches picked for this run.
class CMission : public CTaskGroup
{
public:
    QM_CLASS_IDENTITY(kcidMission)
    CMission();
    ~CMission() override;

    // The indices picked for the branch key.
    STaskBranchChoice PBranchChoice(uint64_t hashBranch) const;
    // Replaces the branch's entry with these indices (created when missing); marks the set
    // dirty when it changed.
    void SetBranchChoice(uint64_t hashBranch, const uint16_t *aiinst, int c);

    // One branch of the set; its indices are owned by the set.
    struct SBranchEntry
    {
        uint64_t m_hashBranch;
        uint16_t *m_aiinst;
        int32_t m_c;
    };
    CAry<SBranchEntry> m_arybranch;
    uint8_t m_fBranchDirty = 0; // changed locally; replicated when authority arrives
};

// Trainer states: idle, starting, waiting to start, running, finishing, done.
enum TRAINERSTATE : int32_t
{
    TRAINERSTATE_Idle = -1,
    TRAINERSTATE_Starting = 0,
    TRAINERSTATE_Waiting = 1,
    TRAINERSTATE_Running = 2,
    TRAINERSTATE_Finishing = 3,
    TRAINERSTATE_Done = 4,
};

// Retrain kinds.
enum RETRAINK : int32_t
{
    RETRAINK_None = -1,
    RETRAINK_Auto = 0,
    RETRAINK_HandleExternally = 1,
};

// Task flag 0x80: a complete trainer marked to run again.
constexpr uint8_t kgrfTaskRetrain = 0x80;
// The name hash of RETRAIN, the cause of the retrain flag's changes.
constexpr uint64_t khashRetrain = 0x6f0998abbafdull;

// The trainers' shared timing, clock 2 ticks (-14400 never, 0x7fffffff while busy): the
// last idle stamp of each trainer group and the retrain stamp.
struct STrainerTiming
{
    int32_t m_atickIdle[2] = {-14400, -14400};
    int32_t m_tickRetrain = -14400;
};
extern STrainerTiming g_trainertiming;

// The retrain stamp becomes now, unless a running trainer holds it frozen.
void StampRetrain();

class CTrainerTask;

// A trainer's entry in a frame-stage list while it waits to start or to finish.
class CTrainerStage final : public CHandleSlot
{
public:
    explicit CTrainerStage(CTrainerTask *ptrainer) : CHandleSlot(0), m_ptrainer(ptrainer) {}
    void Run() override;
    CBasic *POwner() override;

    CTrainerTask *m_ptrainer;
};

// A task that teaches the player something and then completes itself; a complete trainer
// runs again when the task graph marks it for retraining. So far the state machine without
// its messages: the trainer handler that names them is taken when task objects link into the
// world, and a trainer without one goes from starting to done (or to finishing while a warp
// runs, done once it is over).
class CTrainerTask : public CTask
{
public:
    CTrainerTask() : m_stage(this) {}
    QM_CLASS_IDENTITY(kcidTrainerTask)

    // Complete, retrainable and not busy: raise the retrain flag, tell the script and queue.
    void MarkForRetrain();
    bool FIsInRetrainableState() const;
    // Any state but idle, waiting and done.
    bool FBusy() const;
    void TryQueue();
    bool TryRun();
    bool CanRun() const;
    void SetState(int32_t state);
    // The frame-stage call while waiting to start or to finish.
    void RunFrame();

    CTrainerStage m_stage;                        // queued while waiting (states 1 and 3)
    const STaskElement *m_pelemHandler = nullptr; // the trainer handler (element kind 28)
    int32_t m_retraink = RETRAINK_None;
    float m_dtRetrain = 120.0f; // seconds since the last retrain, >= 0
    int32_t m_trainerstate = TRAINERSTATE_Idle;
    uint8_t m_fRunOnAvailable = 0;
    uint8_t m_fSuppressComplete = 0;
    uint8_t m_fRetrainStamped = 0;
};
