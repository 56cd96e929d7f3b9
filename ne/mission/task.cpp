#include "ne/mission/task.h"

#include "ne/core/frameclock.h"
#include "ne/core/heap.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/profile/playerprofile.h"
#include "ne/reflect/classrec.h"
#include "ne/script/signalargs.h"
#include "ne/script/signalhub.h"
#include "ne/script/splicecallback.h"
#include "ne/world/worldmgr.h"

#include <cstring>

// The task objects of the mission task graph as far as the graph's core reaches them: the
// bound records, a mission's dynamic branches, and the trainers' retraining.

extern const uint32_t g_cbCTask = sizeof(CTask);
extern const uint32_t g_cbCTaskGroup = sizeof(CTaskGroup);
extern const uint32_t g_cbCMission = sizeof(CMission);
extern const uint32_t g_cbCTrainerTask = sizeof(CTrainerTask);

void *PvCreateCTask(void *pvArena)
{
    return PvCreateBasic<CTask>(pvArena);
}
void DestroyCTask(void *pv)
{
    DeleteVirtualObject(pv);
}
void *PvCreateCTaskGroup(void *pvArena)
{
    return PvCreateBasic<CTaskGroup>(pvArena);
}
void DestroyCTaskGroup(void *pv)
{
    DeleteVirtualObject(pv);
}
void *PvCreateCMission(void *pvArena)
{
    return PvCreateBasic<CMission>(pvArena);
}
void DestroyCMission(void *pv)
{
    DeleteVirtualObject(pv);
}
void *PvCreateCTrainerTask(void *pvArena)
{
    return PvCreateBasic<CTrainerTask>(pvArena);
}
void DestroyCTrainerTask(void *pv)
{
    DeleteVirtualObject(pv);
}

// --- Binding and garrisons

CTask::CTask()
{
    m_aryploGarrison.m_memk = MEMK_Mission;
}

CTask::~CTask()
{
    Unbind();
}

void CTask::Despawn()
{
    Unbind();
    CLo::Despawn();
}

CTask *PTaskOf(CBasic *pbasic)
{
    return pbasic && FClassIdIsA(pbasic->ClassId(), kcidTask) ? static_cast<CTask *>(pbasic) : nullptr;
}

void CTask::BindInst(const STaskInst *pinst)
{
    Unbind();
    CTaskGraphMgr *pmgr = PTaskGraphMgr();
    if (!pinst || pinst->m_i < 0 || pinst->m_i >= pmgr->m_cinst || !pmgr->m_ainststate)
        return;
    m_pinst = pinst;
    m_iinstBound = int16_t(pinst->m_i);
    pmgr->m_ainststate[m_iinstBound].m_ptask = this;
}

void CTask::Unbind()
{
    // The graph may have been reloaded since: a record is only cleared while it names us.
    CTaskGraphMgr *pmgr = PTaskGraphMgr();
    if (m_iinstBound >= 0 && m_iinstBound < pmgr->m_cinst && pmgr->m_ainststate &&
        pmgr->m_ainststate[m_iinstBound].m_ptask == this)
        pmgr->m_ainststate[m_iinstBound].m_ptask = nullptr;
    m_iinstBound = -1;
    m_pinst = nullptr;
}

CTaskGroup::~CTaskGroup()
{
    Unbind();
}

void CTaskGroup::BindNode(const STaskNode *pnode)
{
    Unbind();
    CTaskGraphMgr *pmgr = PTaskGraphMgr();
    if (!pnode || pnode->m_i < 0 || pnode->m_i >= pmgr->m_cnode || !pmgr->m_anodestate)
        return;
    m_pnode = pnode;
    m_inodeBound = int16_t(pnode->m_i);
    pmgr->m_anodestate[m_inodeBound].m_pnodeobj = this;
}

void CTaskGroup::Unbind()
{
    CTaskGraphMgr *pmgr = PTaskGraphMgr();
    if (m_inodeBound >= 0 && m_inodeBound < pmgr->m_cnode && pmgr->m_anodestate &&
        pmgr->m_anodestate[m_inodeBound].m_pnodeobj == this)
        pmgr->m_anodestate[m_inodeBound].m_pnodeobj = nullptr;
    m_inodeBound = -1;
    m_pnode = nullptr;
    CTask::Unbind();
}

void CTask::AddGarrison(CLo *plo)
{
    if (plo)
        m_aryploGarrison.Append(plo);
}

void CTask::RemoveGarrison(CLo *plo)
{
    for (int i = 0; i < m_aryploGarrison.C(); ++i) {
        if (m_aryploGarrison[i] == plo) {
            m_aryploGarrison.RemoveAtOrdered(i);
            return;
        }
    }
}

// --- Dynamic branches

bool STaskBranchChoice::FContains(int iinst) const
{
    for (int i = 0; i < m_c; ++i) {
        if (m_aiinst[i] == iinst)
            return true;
    }
    return false;
}

CMission::CMission()
{
    m_arybranch.m_memk = MEMK_Mission;
}

CMission::~CMission()
{
    for (SBranchEntry &entry : m_arybranch)
        MemFree(entry.m_aiinst);
}

STaskBranchChoice CMission::PBranchChoice(uint64_t hashBranch) const
{
    for (const SBranchEntry &entry : m_arybranch) {
        if (entry.m_hashBranch == hashBranch)
            return {entry.m_aiinst, entry.m_c};
    }
    return {};
}

void CMission::SetBranchChoice(uint64_t hashBranch, const uint16_t *aiinst, int c)
{
    SBranchEntry *pentry = nullptr;
    for (SBranchEntry &entry : m_arybranch) {
        if (entry.m_hashBranch == hashBranch)
            pentry = &entry;
    }
    if (!pentry) {
        pentry = &m_arybranch.Append(SBranchEntry{hashBranch, nullptr, 0});
        m_fBranchDirty = 1;
    }
    if (pentry->m_c == c &&
        (c == 0 || std::memcmp(pentry->m_aiinst, aiinst, sizeof(uint16_t) * size_t(c)) == 0))
        return;
    MemFree(pentry->m_aiinst);
    pentry->m_aiinst = nullptr;
    if (c > 0) {
        pentry->m_aiinst = static_cast<uint16_t *>(PvAllocAligned(sizeof(uint16_t) * uint64_t(c), 16));
        std::memcpy(pentry->m_aiinst, aiinst, sizeof(uint16_t) * size_t(c));
    }
    pentry->m_c = c;
    m_fBranchDirty = 1;
}

// --- Trainers

STrainerTiming g_trainertiming;

namespace {

constexpr int32_t kSignalTrainerDone = 234;
constexpr int32_t kSignalTrainerRunning = 235;
constexpr int32_t kSpliceCallbackOnMarkedForRetrain = 46;
constexpr int32_t kTickFrozen = 0x7fffffff;

void FireTrainerSignal(CTrainerTask *ptrainer, int32_t signalNumber)
{
    CSignalArgs args;
    args.AppendObject(ptrainer, kcidTrainerTask);
    FireSignal(&g_signalhub, signalNumber, &args);
    args.Release();
}

// Warps are the world's priority-0 processes.
bool FWarpInProgress()
{
    return g_worldmgr.FAnyQueuedProcessOfPriority(0);
}

int32_t TickTrainerNow()
{
    return g_frameclock.m_aclk[CLOCKK_Frame].m_tick;
}

} // namespace

void StampRetrain()
{
    if (g_trainertiming.m_tickRetrain != kTickFrozen)
        g_trainertiming.m_tickRetrain = TickTrainerNow();
}

bool CTrainerTask::FBusy() const
{
    return m_trainerstate != TRAINERSTATE_Idle && m_trainerstate != TRAINERSTATE_Waiting &&
           m_trainerstate != TRAINERSTATE_Done;
}

bool CTrainerTask::FIsInRetrainableState() const
{
    const CTaskGraphMgr *pmgr = PTaskGraphMgr();
    return m_retraink != RETRAINK_None && pmgr->RunStateOf(m_pinst) == TGTS_Complete &&
           (pmgr->TaskFlagsOf(m_pinst) & kgrfTaskRetrain);
}

void CTrainerTask::MarkForRetrain()
{
    if (m_retraink == RETRAINK_None || FBusy() || PTaskGraphMgr()->RunStateOf(m_pinst) != TGTS_Complete)
        return;
    PTaskGraphMgr()->SetTaskFlagBits(m_pinst, kgrfTaskRetrain, 0, khashRetrain);
    RunSpliceCallback(this, kSpliceCallbackOnMarkedForRetrain);
    TryQueue();
}

void CTrainerTask::TryQueue()
{
    const int state = PTaskGraphMgr()->RunStateOf(m_pinst);
    if (state == TGTS_Available && !m_fRunOnAvailable)
        return;
    if (state == TGTS_Complete && !(m_retraink == RETRAINK_Auto && FIsInRetrainableState()))
        return;
    if (state != TGTS_Available && state != TGTS_Complete)
        return;
    if (!TryRun())
        SetState(TRAINERSTATE_Waiting);
}

bool CTrainerTask::TryRun()
{
    if (FBusy())
        return true;
    if (!CanRun())
        return false;
    SetState(TRAINERSTATE_Starting);
    return true;
}

bool CTrainerTask::CanRun() const
{
    if (FIsSlotNewGamePlus(&g_gamestate) || PTaskGraphMgr()->RunStateOf(m_pinst) == TGTS_Unavailable)
        return false;
    // The message slots, the group delays, the retrain delay, the lull and the hero's trait all
    // follow from the trainer handler; a trainer without one shows nothing and may run.
    return true;
}

void CTrainerStage::Run()
{
    m_ptrainer->RunFrame();
}

CBasic *CTrainerStage::POwner()
{
    return m_ptrainer;
}

void CTrainerTask::SetState(int32_t state)
{
    while (m_trainerstate != state) {
        const int32_t stateOld = m_trainerstate;
        m_trainerstate = state;
        const auto fWaits = [](int32_t s) {
            return s == TRAINERSTATE_Waiting || s == TRAINERSTATE_Finishing;
        };
        if (fWaits(state) && !fWaits(stateOld))
            m_stage.Register();
        else if (!fWaits(state) && fWaits(stateOld))
            m_stage.ReleaseSlot();
        switch (state) {
        case TRAINERSTATE_Starting:
            // Without a handler there is no message to show: on to the end.
            state = FWarpInProgress() ? TRAINERSTATE_Finishing : TRAINERSTATE_Done;
            break;
        case TRAINERSTATE_Running:
            FireTrainerSignal(this, kSignalTrainerRunning);
            break;
        case TRAINERSTATE_Done: {
            FireTrainerSignal(this, kSignalTrainerDone);
            if (!m_pinst)
                break;
            CTaskGraphMgr *pmgr = PTaskGraphMgr();
            if (!m_fSuppressComplete)
                pmgr->QueueTaskComplete(m_pinst);
            if (pmgr->TaskFlagsOf(m_pinst) & kgrfTaskRetrain)
                pmgr->ClearTaskFlagBits(m_pinst, kgrfTaskRetrain, 0, khashRetrain);
            break;
        }
        default:
            break;
        }
    }
}

void CTrainerTask::RunFrame()
{
    for (int32_t stateBefore = TRAINERSTATE_Idle - 1; stateBefore != m_trainerstate;) {
        stateBefore = m_trainerstate;
        if (m_trainerstate == TRAINERSTATE_Waiting) {
            const bool fWanted =
                m_fRunOnAvailable || (m_retraink == RETRAINK_Auto && FIsInRetrainableState());
            if (!fWanted)
                SetState(TRAINERSTATE_Idle);
            else if (CanRun())
                SetState(TRAINERSTATE_Starting);
        } else if (m_trainerstate == TRAINERSTATE_Finishing) {
            SetState(FWarpInProgress() ? TRAINERSTATE_Finishing : TRAINERSTATE_Done);
        }
    }
}
