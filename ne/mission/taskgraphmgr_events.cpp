#include "extern/qvapp/Src/qvlog.h"
#include "ne/coop/netsession.h"
#include "ne/core/allocstack.h"
#include "ne/core/hashname.h"
#include "ne/mission/task.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/mission/taskstatescratch.h"
#include "ne/profile/upgradegrant.h"

// The event queue, the requests that fill it, and the dispatch that applies each event on a
// fresh scratch and commits it.

namespace {

constexpr int kTickNever = -14400;
constexpr uint8_t kgrfFlagsClearedUnavailable = 0xfc;
constexpr uint8_t kgrfFlagNew = 0x80;

uint64_t Cause(const char *psz)
{
    return uint64_t(HashName(psz));
}

bool FHost()
{
    return PNetSession()->FIsHost();
}

// Task flags written by an event, adjusted by the working run state.
uint8_t AdjustFlagsToState(uint8_t grf, int state)
{
    if (state == TGTS_Available)
        return uint8_t(grf & ~kgrfFlagNew);
    if (state == TGTS_Complete)
        return uint8_t(grf | kgrfTaskDiscovered);
    return uint8_t(grf & ~kgrfFlagsClearedUnavailable);
}

void WriteFlags(CTaskStateScratch *pscratch, int16_t iinst, uint8_t grf)
{
    STaskScratchEntry &entry = pscratch->Entry(iinst);
    if (entry.Flags() == grf)
        return;
    entry.SetFlags(AdjustFlagsToState(grf, entry.State()));
}

} // namespace

// --- Queue

STaskEvent *CTaskGraphMgr::AppendEvent()
{
    STaskEvent *pevent = m_aryevent.PAppend();
    *pevent = STaskEvent();
    return pevent;
}

void CTaskGraphMgr::DrainEventQueue()
{
    if (m_aryevent.C() == 0)
        return;
    int i = 0;
    for (; i < m_aryevent.C() && i < kcEventDrainMax; ++i) {
        const STaskEvent event = m_aryevent[i];
        DispatchEvent(event);
    }
    const int cDropped = m_aryevent.C() - i;
    if (cDropped > 0) {
        m_cEventDropped += cDropped;
        qv::LogChannel("TaskGraph", "Event drain stopped after %d events; %d queued events dropped\n",
                       kcEventDrainMax, cDropped);
    }
    m_aryevent.m_c = 0;
    m_fGraphChanged = 1;
}

void CTaskGraphMgr::QueueTaskComplete(const STaskInst *pinst)
{
    if (!pinst || m_nLive < 2 || (!FHost() && pinst->m_fHostOnly))
        return;
    STaskEvent *pevent = AppendEvent();
    pevent->m_taskevk = TASKEVK_CompleteIfAvailable;
    pevent->m_pinst = pinst;
    pevent->m_cause = Cause("COMPLETE_IF_AVAILABLE");
    pevent->m_reason = g_cUpgradeGrant > 0 ? TSEEKK_DevScrub : TSEEKK_None;
}

void CTaskGraphMgr::QueueTaskCompleteByPath(const STaskPath &path)
{
    if (const STaskInst *pinst = PTaskInstByPath(path, nullptr, 0))
        QueueTaskComplete(pinst);
}

void CTaskGraphMgr::QueueTaskState(const STaskInst *pinst, int32_t state, int32_t reason, bool fFlag)
{
    if (!pinst || reason <= 0 || (fFlag && reason != TSEEKK_DevScrub) || m_nLive < 2)
        return;
    if (!FHost() && pinst->m_fHostOnly)
        return;
    if (state > TGTS_Unavailable && FIsOutsideGameMode(pinst))
        return;
    STaskEvent *pevent = AppendEvent();
    pevent->m_taskevk = TASKEVK_SetState;
    pevent->m_pinst = pinst;
    pevent->m_state = state;
    pevent->m_cause = Cause("force");
    pevent->m_reason = reason;
    pevent->m_grf = fFlag ? 1 : 0;
}

void CTaskGraphMgr::QueueRollbackAll()
{
    if (m_nLive < 2)
        return;
    STaskEvent *pevent = AppendEvent();
    pevent->m_taskevk = TASKEVK_RollbackAll;
    pevent->m_cause = Cause("RollbackToCheckpoints");
    pevent->m_reason = TSEEKK_Rollback;
}

void CTaskGraphMgr::QueueNodeReset(const STaskNode *pnode)
{
    if (!pnode || m_nLive < 2 || !FHost())
        return;
    STaskEvent *pevent = AppendEvent();
    pevent->m_taskevk = TASKEVK_ResetNode;
    pevent->m_pnode = pnode;
    pevent->m_state = TGTS_Available;
    pevent->m_cause = Cause("ResetMissions");
    pevent->m_reason = TSEEKK_Rollback;
}

void CTaskGraphMgr::QueueNodeRestart(const STaskNode *pnode)
{
    if (!pnode || m_nLive < 2 || !FHost())
        return;
    STaskEvent *pevent = AppendEvent();
    pevent->m_taskevk = TASKEVK_RollbackNode;
    pevent->m_pnode = pnode;
    pevent->m_cause = Cause("RollbackToCheckpoints");
    pevent->m_reason = TSEEKK_Rollback;
}

void CTaskGraphMgr::SetNodeFlagBits(const STaskNode *pnode, uint32_t grf, bool fRollback, uint64_t cause)
{
    const uint32_t grfOld = NodeFlagsOf(pnode);
    const uint32_t grfNew = grfOld | grf;
    if (!pnode || m_nLive < 2 || !FHost() || grfNew == grfOld)
        return;
    STaskEvent event;
    event.m_taskevk = TASKEVK_SetNodeFlags;
    event.m_pnode = pnode;
    event.m_value = int32_t(grfNew);
    event.m_cause = cause;
    event.m_reason = fRollback ? TSEEKK_Rollback : TSEEKK_None;
    DispatchEvent(event);
}

void CTaskGraphMgr::SetTaskFlagBits(const STaskInst *pinst, uint32_t grf, uint8_t mode, uint64_t cause)
{
    ApplyTaskFlags(pinst, uint8_t(TaskFlagsOf(pinst) | grf), mode, cause);
}

void CTaskGraphMgr::ClearTaskFlagBits(const STaskInst *pinst, uint32_t grf, uint8_t mode, uint64_t cause)
{
    ApplyTaskFlags(pinst, uint8_t(TaskFlagsOf(pinst) & ~grf), mode, cause);
}

void CTaskGraphMgr::ApplyTaskFlags(const STaskInst *pinst, uint8_t grf, uint8_t mode, uint64_t cause)
{
    if (!pinst || m_nLive < 2 || (!FHost() && pinst->m_fHostOnly))
        return;
    if (RunStateOf(pinst) > TGTS_Unavailable) {
        const STaskElement *pelemFlag = pinst->PLastElemOfKind(TASKELEMK_Flag);
        if (pelemFlag && pelemFlag->m_bFlag)
            grf |= kgrfTaskDiscovered;
    }
    if (grf == TaskFlagsOf(pinst))
        return;
    STaskEvent event;
    event.m_taskevk = TASKEVK_SetTaskFlags;
    event.m_pinst = pinst;
    event.m_value = grf;
    event.m_reason = int32_t(mode) * 2;
    event.m_cause = cause;
    DispatchEvent(event);
}

void CTaskGraphMgr::AddCompletionRequest(const STaskInst *pinst)
{
    if (!pinst)
        return;
    m_aryreq.Append(STaskCompletionRequest{m_idReqNext, pinst->m_i, kTickNever});
    m_idReqNext = (m_idReqNext + 1) & ((1 << kcbitRequestId) - 1);
}

// --- Dispatch

void CTaskGraphMgr::DispatchEvent(const STaskEvent &event)
{
    if (event.m_taskevk < TASKEVK_CompleteIfAvailable || event.m_taskevk > TASKEVK_RollbackNode || !m_pimage)
        return;
    const STaskInst *pinst = event.m_pinst;
    const STaskNode *pnode = event.m_pnode;
    const bool fNeedsInst = event.m_taskevk <= TASKEVK_SetTaskFlags;
    if ((fNeedsInst && !pinst) || (!fNeedsInst && event.m_taskevk != TASKEVK_RollbackAll && !pnode))
        return;
    if (event.m_taskevk == TASKEVK_CompleteIfAvailable && RunStateOf(pinst) != TGTS_Available)
        return;
    if (event.m_taskevk == TASKEVK_RollbackNode &&
        !(RunStateByIndex(int16_t(pnode->m_iFirst)) > TGTS_Unavailable &&
          RunStateByIndex(int16_t(pnode->m_iLast)) < TGTS_Complete))
        return;

    CAllocStackFrame frame;
    CTaskStateScratch scratch(this);
    switch (event.m_taskevk) {
    case TASKEVK_CompleteIfAvailable:
        SetTaskState(&scratch, pinst, TGTS_Complete, true);
        break;
    case TASKEVK_SetState:
        SetTaskState(&scratch, pinst, event.m_state, true);
        break;
    case TASKEVK_SetTaskFlags:
        WriteFlags(&scratch, pinst->m_i, uint8_t(event.m_value));
        break;
    case TASKEVK_RollbackAll:
        RollbackAll(&scratch);
        break;
    case TASKEVK_ResetNode:
        for (int i = pnode->m_iRangeFirst; i < pnode->m_iRangeEnd; ++i) {
            const STaskInst &inst = *m_apinst[i];
            bool fInner = false;
            for (int k = 0; k < inst.m_cPrev && !fInner; ++k) {
                const STaskInst &instPrev = *m_apinst[m_pimage->m_aiLink[inst.m_iPrevFirst + k]];
                int depth = 0;
                for (const STaskNode *pnodeUp = PNodeRecord(instPrev.m_iNode);
                     pnodeUp && depth < kcTaskNodeDepthMax;
                     pnodeUp = PNodeRecord(pnodeUp->m_iParent), ++depth)
                    fInner |= pnodeUp == pnode;
            }
            if (!fInner && RunStateByIndex(int16_t(i)) >= event.m_state)
                SetTaskState(&scratch, &inst, event.m_state, true);
        }
        break;
    case TASKEVK_SetNodeFlags: {
        CAry<const STaskInst *> arypinst;
        CollectListedInstances(pnode, &arypinst);
        for (const STaskInst *pinstListed : arypinst)
            WriteFlags(&scratch, pinstListed->m_i, uint8_t(event.m_value));
        break;
    }
    case TASKEVK_RollbackNode:
        RollbackRange(&scratch, pnode->m_iRangeFirst, pnode->m_iRangeEnd);
        break;
    default:
        break;
    }
    CommitScratch(scratch, event.m_reason, event.m_cause);
}

void CTaskGraphMgr::RollbackAll(CTaskStateScratch *pscratch)
{
    for (int i = m_cnode - 1; i >= 0; --i) {
        const STaskNode &node = *m_apnode[i];
        if (node.m_fAlias)
            continue;
        if (RunStateByIndex(int16_t(node.m_iFirst)) > TGTS_Unavailable &&
            RunStateByIndex(int16_t(node.m_iLast)) < TGTS_Complete)
            RollbackRange(pscratch, node.m_iRangeFirst, node.m_iRangeEnd);
    }
}

void CTaskGraphMgr::RollbackRange(CTaskStateScratch *pscratch, int16_t iFirst, int16_t iEnd)
{
    if (iFirst < 0 || iEnd > m_cinst || iFirst >= iEnd)
        return;
    CAry<uint8_t> aryfCovered;
    for (int i = iFirst; i < iEnd; ++i)
        aryfCovered.Append(0);
    const int16_t *aiLink = m_pimage->m_aiLink;
    for (int i = iEnd - 1; i >= iFirst; --i) {
        const STaskInst &inst = *m_apinst[i];
        const uint8_t grfSave = inst.m_grfSave;
        const bool fCovered = aryfCovered[i - iFirst] != 0;
        bool fCoverPrev = fCovered;
        if (grfSave != 0 && !fCovered) {
            const int s = pscratch->Entry(int16_t(i)).State();
            if (s == TGTS_Complete && (grfSave & 2)) {
                for (int k = 0; k < inst.m_cNext; ++k) {
                    const int16_t iNext = aiLink[inst.m_iNextFirst + k];
                    const int sNext = pscratch->Entry(iNext).State();
                    if (iNext >= iFirst && iNext < iEnd && (sNext == TGTS_Complete || sNext == 3))
                        SetTaskState(pscratch, m_apinst[iNext], TGTS_Available, true);
                }
                fCoverPrev = true;
            } else if (s >= TGTS_Available && (grfSave & 1)) {
                SetTaskState(pscratch, &inst, TGTS_Available, false);
                fCoverPrev = true;
            }
        }
        if (!fCoverPrev)
            continue;
        for (int k = 0; k < inst.m_cPrev; ++k) {
            const int16_t iPrev = aiLink[inst.m_iPrevFirst + k];
            if (iPrev >= iFirst && iPrev < iEnd && pscratch->Entry(iPrev).State() == TGTS_Complete)
                aryfCovered[iPrev - iFirst] = 1;
        }
    }
}

void CTaskGraphMgr::CompleteAvailableRoots()
{
    if (!m_pimage)
        return;
    for (int k = 0; k < m_pimage->m_cAuto; ++k) {
        const STaskInst *pinst = m_apinst[m_pimage->m_aiLink[m_pimage->m_iAutoFirst + k]];
        if (RunStateOf(pinst) != TGTS_Available)
            continue;
        if (!FAutoCompleteAllowed(pinst->PLastElemOfKind(TASKELEMK_AutoComplete), pinst))
            continue;
        if (m_nLive < 2 || (!FHost() && pinst->m_fHostOnly))
            continue;
        STaskEvent *pevent = AppendEvent();
        pevent->m_taskevk = TASKEVK_CompleteIfAvailable;
        pevent->m_pinst = pinst;
        pevent->m_cause = Cause("COMPLETE_IF_AVAILABLE");
        pevent->m_reason = g_cUpgradeGrant > 0 ? TSEEKK_DevScrub : TSEEKK_None;
    }
}

const CMission *CTaskGraphMgr::PMissionOfNode(const STaskNode *pnode) const
{
    if (!pnode || pnode->m_i < 0 || pnode->m_i >= m_cnode)
        return nullptr;
    CBasic *pobj = m_anodestate[pnode->m_i].m_pnodeobj;
    return pobj && pobj->ClassId() == kcidMission ? static_cast<const CMission *>(pobj) : nullptr;
}

void CTaskGraphMgr::ApplyDynamicBranches(const CMission *pmission)
{
    const STaskNode *pnode = pmission ? pmission->m_pnode : nullptr;
    if (!pnode || !m_pimage)
        return;
    CAllocStackFrame frame;
    CTaskStateScratch scratch(this);
    bool fChanged = false;
    for (int k = 0; k < pnode->m_cbranch; ++k) {
        const STaskBranchDef &def = pnode->m_abranch[k];
        bool fDecided = false;
        for (int j = 0; j < def.m_c; ++j)
            fDecided |= RunStateByIndex(int16_t(def.m_aiinst[j])) >= TGTS_Complete;
        if (fDecided)
            continue;
        const STaskBranchChoice choice = pmission->PBranchChoice(def.m_key);
        for (int j = 0; j < def.m_c; ++j) {
            const int16_t iinst = int16_t(def.m_aiinst[j]);
            const STaskInst &inst = *m_apinst[iinst];
            if (!FJoinsCommitted(inst) || FClosedBy(inst, scratch))
                continue;
            const STaskElement *pelemRule = inst.PLastElemOfKind(TASKELEMK_Rule);
            if (pelemRule && !scratch.EvaluateRule(pelemRule->m_prule))
                continue;
            const int stateCommitted = RunStateByIndex(iinst);
            if (choice.FContains(iinst)) {
                if (stateCommitted != TGTS_Available) {
                    SetTaskState(&scratch, &inst, TGTS_Available, true);
                    fChanged = true;
                }
            } else if (stateCommitted != TGTS_Unavailable) {
                SetTaskState(&scratch, &inst, TGTS_Unavailable, true);
                fChanged = true;
            }
        }
    }
    if (fChanged)
        CommitScratch(scratch, TSEEKK_None, Cause("DYNAMIC_BRANCH"));
}

void CTaskGraphMgr::PredictSuccessors(const STaskInst *pinst, CAry<const STaskInst *> *parypinst)
{
    if (!pinst || !m_pimage)
        return;
    CAllocStackFrame frame;
    CTaskStateScratch scratch(this);
    if (scratch.RunStateOf(pinst) != TGTS_Available)
        SetTaskState(&scratch, pinst, TGTS_Available, true);
    SetTaskState(&scratch, pinst, TGTS_Complete, true);
    CAry<uint8_t> aryfSeen;
    for (int i = 0; i < m_cinst; ++i)
        aryfSeen.Append(0);
    CAry<int16_t> aryiStack;
    const auto pushSuccessors = [&](const STaskInst &inst) {
        for (int k = 0; k < inst.m_cNext; ++k)
            aryiStack.Append(m_pimage->m_aiLink[inst.m_iNextFirst + k]);
    };
    pushSuccessors(*pinst);
    while (aryiStack.C() > 0) {
        const int16_t i = aryiStack[--aryiStack.m_c];
        if (aryfSeen[i])
            continue;
        aryfSeen[i] = 1;
        const int s = scratch.RunStateByIndex(i);
        if (s == TGTS_Available)
            parypinst->Append(m_apinst[i]);
        else if (s == TGTS_Complete)
            pushSuccessors(*m_apinst[i]);
    }
}

void CTaskGraphMgr::PredictRollbackRestarts(const STaskNode *pnode, CAry<const STaskInst *> *parypinst)
{
    if (!pnode || !m_pimage)
        return;
    CAllocStackFrame frame;
    CTaskStateScratch scratch(this);
    RollbackAll(&scratch);
    for (int i = pnode->m_iRangeFirst; i < pnode->m_iRangeEnd; ++i) {
        if (scratch.RunStateByIndex(int16_t(i)) == TGTS_Available && m_apinst[i]->m_grfSave != 0)
            parypinst->Append(m_apinst[i]);
    }
}

uint32_t CTaskGraphMgr::AcknowledgeNode(const STaskNode *pnode)
{
    const uint32_t grf = NodeFlagsOf(pnode) | kgrfTaskAcknowledged;
    if (pnode && m_anodestate[pnode->m_i].m_status == MISSIONS_Complete)
        SetNodeFlagBits(pnode, kgrfTaskAcknowledged, false, Cause("ACKNOWLEDGE"));
    return grf;
}

void CTaskGraphMgr::ActivateNodeRumour(const STaskNode *pnode)
{
    SetNodeFlagBits(pnode, kgrfTaskRumour, false, Cause("ACTIVATE_RUMOR"));
}

void CTaskGraphMgr::ClearNodeIsNew(const STaskNode *pnode)
{
    SetNodeFlagBits(pnode, kgrfTaskNotNew, false, Cause("CLEAR_IS_NEW"));
}
