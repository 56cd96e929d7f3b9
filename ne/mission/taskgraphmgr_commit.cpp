#include "ne/core/frameclock.h"
#include "ne/mission/guidance.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/mission/tasknodetimer.h"
#include "ne/mission/taskstatescratch.h"

#include <algorithm>

// Copying a worked-out scratch into the committed records, and what each difference means, in
// a fixed order.

namespace {

struct SStateChange
{
    int16_t iinst;
    int8_t stateOld;
};

struct SFlagChange
{
    int16_t iinst;
    uint8_t grfOld;
};

class CUniqueNodeSink : public ITaskNodeSink
{
public:
    explicit CUniqueNodeSink(CAry<const STaskNode *> *parypnode) : m_parypnode(parypnode) {}
    void Append(const STaskNode *pnode) override
    {
        for (const STaskNode *pnodeHave : *m_parypnode) {
            if (pnodeHave == pnode)
                return;
        }
        m_parypnode->Append(pnode);
    }

private:
    CAry<const STaskNode *> *m_parypnode;
};

} // namespace

void CTaskGraphMgr::CommitScratch(const CTaskStateScratch &scratch, int32_t reason, uint64_t cause)
{
    // Handlers read why they run from the manager; a nested commit restores the outer pair.
    const int32_t reasonOuter = m_reasonCur;
    const uint64_t causeOuter = m_causeCur;
    m_reasonCur = reason;
    m_causeCur = cause;

    CAry<int32_t> aryphaseBefore;
    aryphaseBefore.Reserve(m_cnode);
    for (int i = 0; i < m_cnode; ++i)
        aryphaseBefore.Append(m_apnode[i]->GetPhase(this));

    CAry<SStateChange> arychange;
    CAry<SFlagChange> aryflag;
    bool fResort = false;
    for (int i = m_cinst - 1; i >= 0; --i) {
        STaskInstState &inststate = m_ainststate[i];
        const STaskScratchEntry &entry = scratch.Entry(int16_t(i));
        const int stateOld = inststate.RunState();
        if (entry.State() < stateOld) {
            inststate.SetRunState(entry.State());
            arychange.Append(SStateChange{int16_t(i), int8_t(stateOld)});
        }
        if (entry.m_nJournal != 0 && entry.m_nJournal != inststate.m_nJournal) {
            inststate.m_nJournal = entry.m_nJournal;
            fResort = true;
        }
        const uint8_t grfOld = inststate.m_grfTask;
        const uint8_t grfNew = entry.Flags();
        if (grfNew != grfOld) {
            inststate.m_grfTask = grfNew;
            if ((grfOld & kgrfTaskDiscovered) && !(grfNew & kgrfTaskDiscovered)) {
                fResort |= inststate.m_nJournal != 0;
                inststate.m_nJournal = 0;
            } else if (!(grfOld & kgrfTaskDiscovered) && (grfNew & kgrfTaskDiscovered) &&
                       inststate.m_nJournal == 0) {
                inststate.m_nJournal = ++m_nJournalLast;
            }
            aryflag.Append(SFlagChange{int16_t(i), grfOld});
        }
    }
    if (fResort)
        RenumberJournal();
    for (int i = 0; i < m_cinst; ++i) {
        STaskInstState &inststate = m_ainststate[i];
        const int stateOld = inststate.RunState();
        const int stateNew = scratch.Entry(int16_t(i)).State();
        if (stateNew > stateOld) {
            inststate.SetRunState(stateNew);
            arychange.Append(SStateChange{int16_t(i), int8_t(stateOld)});
        }
    }

    if (arychange.C() > 0 || aryflag.C() > 0) {
        m_tickLastChange = g_frameclock.m_aclk[CLOCKK_Game].m_tick;
        ReplayFacts(m_pbb);

        CAry<const STaskNode *> arypnodeStatus;
        const STaskNode *apnodeChain[kcTaskNodeDepthMax];
        for (const SStateChange &change : arychange) {
            const STaskInst *pinst = m_apinst[change.iinst];
            const int s0 = change.stateOld;
            const int s1 = RunStateByIndex(change.iinst);
            int cchain = 0;
            for (const STaskNode *pnode = PNodeRecord(pinst->m_iNode); pnode && cchain < kcTaskNodeDepthMax;
                 pnode = PNodeRecord(pnode->m_iParent))
                apnodeChain[cchain++] = pnode;

            for (int k = cchain - 1; k >= 0; --k) {
                const STaskNode *pnode = apnodeChain[k];
                const bool fStart = pnode->m_iFirst == uint16_t(change.iinst) && s0 == TGTS_Unavailable;
                const bool fReopen = pnode->m_iLast == uint16_t(change.iinst) && s0 == TGTS_Complete;
                if (pnode->GetPhase(this) == 1 && (fStart || fReopen)) {
                    m_anodestate[pnode->m_i].m_phaseNotified = 1;
                    OnNodePhaseChanged(pnode, aryphaseBefore[pnode->m_i], 1, reason);
                }
            }
            OnInstanceStateChanged(pinst, s0, s1, reason, &arypnodeStatus);
            for (int k = 0; k < cchain; ++k) {
                const STaskNode *pnode = apnodeChain[k];
                const int stateFirst = RunStateByIndex(int16_t(pnode->m_iFirst));
                if (stateFirst >= TGTS_Available &&
                    RunStateByIndex(int16_t(pnode->m_iLast)) == TGTS_Complete &&
                    pnode->m_iLast == uint16_t(change.iinst) && s1 == TGTS_Complete) {
                    m_anodestate[pnode->m_i].m_phaseNotified = 2;
                    OnNodePhaseChanged(pnode, aryphaseBefore[pnode->m_i], 2, reason);
                } else if (stateFirst == TGTS_Unavailable && pnode->m_iFirst == uint16_t(change.iinst) &&
                           s1 == TGTS_Unavailable) {
                    m_anodestate[pnode->m_i].m_phaseNotified = 0;
                    OnNodePhaseChanged(pnode, aryphaseBefore[pnode->m_i], 0, reason);
                }
            }
        }

        CAry<const STaskNode *> arypnodeFlags;
        CUniqueNodeSink sink(&arypnodeFlags);
        for (const SFlagChange &change : aryflag) {
            const STaskInst *pinst = m_apinst[change.iinst];
            OnTaskFlagsChanged(pinst, change.grfOld, m_ainststate[change.iinst].m_grfTask, reason, cause);
            CollectFlagNodes(pinst, &sink);
        }
        for (const STaskNode *pnode : arypnodeFlags) {
            STaskNodeState &nodestate = m_anodestate[pnode->m_i];
            const uint32_t grfNew = ComputeNodeFlags(pnode, &scratch);
            if (grfNew == nodestate.m_grfNode)
                continue;
            const uint32_t grfDiff = grfNew ^ nodestate.m_grfNode;
            nodestate.m_grfNode = grfNew;
            if ((grfDiff & kgrfTaskDiscovered) && nodestate.m_arypobjRegistered.C() > 0 &&
                !nodestate.m_ptimerObjective)
                nodestate.m_ptimerObjective = PNodeTimerNew(pnode->m_i);
            if (FGuidesOnDiscovery(pnode, grfNew))
                UpdateGuidance(false);
            if ((grfDiff & (kgrfTaskRumour | kgrfTaskDiscovered)) && nodestate.m_arypobjRegistered.C() > 0 &&
                !nodestate.m_ptimerMarker)
                nodestate.m_ptimerMarker = PNodeTimerNew(pnode->m_i);
        }
        for (const STaskNode *pnode : arypnodeStatus) {
            STaskNodeState &nodestate = m_anodestate[pnode->m_i];
            const int status = ComputeNodeStatus(pnode);
            if (status == nodestate.m_status)
                continue;
            const int statusOld = nodestate.m_status;
            nodestate.m_status = status;
            OnNodeStatusChanged(pnode, statusOld, status, reason);
        }
        ++m_cCommit;
    }
    m_reasonCur = reasonOuter;
    m_causeCur = causeOuter;
}

void CTaskGraphMgr::RenumberJournal()
{
    CAry<int16_t> aryi;
    for (int i = 0; i < m_cinst; ++i) {
        if (m_ainststate[i].m_nJournal != 0)
            aryi.Append(int16_t(i));
    }
    std::stable_sort(aryi.begin(), aryi.end(), [&](int16_t a, int16_t b) {
        return m_ainststate[a].m_nJournal < m_ainststate[b].m_nJournal;
    });
    for (int k = 0; k < aryi.C(); ++k)
        m_ainststate[aryi[k]].m_nJournal = int16_t(k + 1);
    m_nJournalLast = int16_t(aryi.C());
}
