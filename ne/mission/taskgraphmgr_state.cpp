#include "ne/damage/blackboard.h"
#include "ne/mission/task.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/mission/taskstatescratch.h"
#include "ne/script/variant.h"

#include <algorithm>

// Working out a requested run state on a scratch: the seed, its predecessors forced into
// agreement, then every instance the change reaches re-evaluated in index order.

namespace {

constexpr uint8_t kgrfFlagsClearedUnavailable = 0xfc; // 0x04 to 0x80
constexpr uint8_t kgrfFlagsClearedLowered = 0x03;
constexpr uint8_t kgrfFlagNew = 0x80;

// The pass's queue: instance indices in descending order, the smallest last.
class CEvalQueue
{
public:
    explicit CEvalQueue(CTaskStateScratch *pscratch) : m_pscratch(pscratch) {}

    bool FEmpty() const { return m_aryi.C() == 0; }
    int16_t PopSmallest() { return m_aryi[--m_aryi.m_c]; }

    void Push(int16_t i)
    {
        m_pscratch->Entry(i).SetMark(TASKMARKK_Queued);
        const int c = m_aryi.C();
        if (c == 0 || i < m_aryi[c - 1]) {
            m_aryi.Append(i);
            return;
        }
        int iPos = 0;
        while (iPos < c && m_aryi[iPos] > i)
            ++iPos;
        m_aryi.Append(0);
        for (int k = c; k > iPos; --k)
            m_aryi[k] = m_aryi[k - 1];
        m_aryi[iPos] = i;
    }

    // Queued, expanded or in-conflict instances are not queued again; the dependency walks
    // also leave complete instances alone.
    void PushIfEligible(int16_t i, bool fSkipComplete)
    {
        const STaskScratchEntry &entry = m_pscratch->Entry(i);
        const int mark = entry.Mark();
        if (mark != TASKMARKK_Unvisited && mark != TASKMARKK_Evaluated)
            return;
        if (fSkipComplete && entry.State() == TGTS_Complete)
            return;
        Push(i);
    }

    CAry<int16_t> m_aryi;

private:
    CTaskStateScratch *m_pscratch;
};

int ReopenState(const STaskInst &inst)
{
    return inst.FHasElemKind(TASKELEMK_AutoComplete) ? TGTS_Unavailable : TGTS_Available;
}

} // namespace

void CTaskGraphMgr::SetTaskState(CTaskStateScratch *pscratch, const STaskInst *pinstSeed, int target,
                                 bool fAdjustFlags)
{
    if (!pinstSeed || pinstSeed->m_i < 0 || pinstSeed->m_i >= pscratch->C())
        return;
    CTaskStateScratch &scratch = *pscratch;
    const int16_t iSeed = pinstSeed->m_i;
    if (scratch.Entry(iSeed).State() == target)
        return;
    const int stateOldSeed = scratch.Entry(iSeed).State();
    for (int i = 0; i < scratch.C(); ++i)
        scratch.Entry(int16_t(i)).m_bWork = 0;

    const int16_t *aiLink = m_pimage->m_aiLink;
    CEvalQueue queue(pscratch);
    scratch.Entry(iSeed).SetState(target);
    queue.m_aryi.Append(iSeed);
    scratch.Entry(iSeed).SetMark(TASKMARKK_Queued);

    // Forcing predecessors; the queue grows while it is walked.
    const auto forceState = [&](int16_t iPrev, int state) {
        STaskScratchEntry &entry = scratch.Entry(iPrev);
        entry.SetMark(TASKMARKK_Queued);
        entry.SetState(state);
        queue.m_aryi.Append(iPrev);
    };
    for (int iq = 0; iq < queue.m_aryi.C(); ++iq) {
        const int16_t ie = queue.m_aryi[iq];
        scratch.Entry(ie).SetMark(TASKMARKK_Expanded);
        const STaskInst &inst = *m_apinst[ie];
        const int16_t *aiPrev = aiLink + inst.m_iPrevFirst;
        const bool fUnavailable = scratch.Entry(ie).State() == TGTS_Unavailable;
        const bool fAny = inst.m_joink == TGTRLK_AnyPrevTask;
        if (!fUnavailable && !fAny) {
            for (int k = 0; k < inst.m_cPrev; ++k) {
                const STaskScratchEntry &entry = scratch.Entry(aiPrev[k]);
                if (entry.State() != TGTS_Complete && entry.Mark() == TASKMARKK_Unvisited)
                    forceState(aiPrev[k], TGTS_Complete);
            }
        } else if (!fUnavailable) {
            bool fAnyComplete = false;
            for (int k = 0; k < inst.m_cPrev; ++k)
                fAnyComplete |= scratch.Entry(aiPrev[k]).State() == TGTS_Complete;
            if (!fAnyComplete && inst.m_cPrev > 0 && scratch.Entry(aiPrev[0]).Mark() == TASKMARKK_Unvisited)
                forceState(aiPrev[0], TGTS_Complete);
        } else if (fAny) {
            for (int k = 0; k < inst.m_cPrev; ++k) {
                const STaskScratchEntry &entry = scratch.Entry(aiPrev[k]);
                if (entry.State() == TGTS_Complete && entry.Mark() == TASKMARKK_Unvisited)
                    forceState(aiPrev[k], ReopenState(*m_apinst[aiPrev[k]]));
            }
        } else {
            bool fAllComplete = inst.m_cPrev > 0;
            for (int k = 0; k < inst.m_cPrev; ++k)
                fAllComplete &= scratch.Entry(aiPrev[k]).State() == TGTS_Complete;
            if (fAllComplete && scratch.Entry(aiPrev[0]).Mark() == TASKMARKK_Unvisited)
                forceState(aiPrev[0], ReopenState(*m_apinst[aiPrev[0]]));
        }
    }
    std::sort(queue.m_aryi.begin(), queue.m_aryi.end(), [](int16_t a, int16_t b) { return a > b; });

    CAry<int16_t> aryiDep;
    const auto queueDependents = [&](int ckey, const uint64_t *akey) {
        aryiDep.m_c = 0;
        CollectDependents(ckey, akey, &aryiDep);
        for (int16_t i : aryiDep)
            queue.PushIfEligible(i, true);
    };

    while (!queue.FEmpty()) {
        const int16_t iv = queue.PopSmallest();
        STaskScratchEntry &entry = scratch.Entry(iv);
        const bool fWasExpanded = entry.Mark() == TASKMARKK_Expanded;
        entry.SetMark(TASKMARKK_Evaluated);
        const int w = entry.State();
        const STaskInst &inst = *m_apinst[iv];
        const int16_t *aiPrev = aiLink + inst.m_iPrevFirst;

        // The join over the predecessors: 0 not met, 1 met only through auto-completions of
        // this pass, 2 met.
        int d = 0;
        if (inst.m_cPrev == 0) {
            d = w >= TGTS_Available ? 2 : 0;
        } else if (inst.m_joink == TGTRLK_AllPrevTasks) {
            d = 2;
            for (int k = 0; k < inst.m_cPrev && d != 0; ++k) {
                const STaskScratchEntry &entryPrev = scratch.Entry(aiPrev[k]);
                if (entryPrev.State() != TGTS_Complete)
                    d = 0;
                else if (entryPrev.m_bWork & kgrfWorkAuto)
                    d = 1;
            }
        } else if (inst.m_joink == TGTRLK_AnyPrevTask) {
            for (int k = 0; k < inst.m_cPrev; ++k) {
                const STaskScratchEntry &entryPrev = scratch.Entry(aiPrev[k]);
                if (entryPrev.State() != TGTS_Complete)
                    continue;
                if (!(entryPrev.m_bWork & kgrfWorkAuto)) {
                    d = 2;
                    break;
                }
                d = 1;
            }
        }

        int t = TGTS_Unavailable;
        bool fAuto = false;
        if (d == 0) {
            t = TGTS_Unavailable;
        } else if (d == 2 && w == TGTS_Complete) {
            t = TGTS_Complete;
        } else {
            bool fPass = true;
            const STaskNode *pnodeOwn = PNodeRecord(inst.m_iNode);
            if (pnodeOwn && pnodeOwn->m_fCloseOnFinish &&
                scratch.RunStateByIndex(int16_t(pnodeOwn->m_iFirst)) >= TGTS_Available &&
                scratch.RunStateByIndex(int16_t(pnodeOwn->m_iLast)) == TGTS_Complete)
                fPass = false;
            if (fPass) {
                const STaskElement *pelemRule = inst.PLastElemOfKind(TASKELEMK_Rule);
                if (pelemRule && !scratch.EvaluateRule(pelemRule->m_prule))
                    fPass = false;
            }
            if (fPass && inst.m_closek == 0 &&
                scratch.RunStateByIndex(int16_t(inst.m_iCloseA)) == TGTS_Complete)
                fPass = false;
            if (fPass && inst.m_closek == 1 &&
                scratch.RunStateByIndex(int16_t(inst.m_iCloseA)) == TGTS_Complete &&
                scratch.RunStateByIndex(int16_t(inst.m_iCloseB)) != TGTS_Complete)
                fPass = false;
            if (fPass && inst.m_iBranchSlot != -1) {
                // The branch choice is the live mission object's; without one, or with a slot
                // the node does not define, the branch is not taken.
                const STaskNode *pnodeReal = PTaskNodeOfInstance(iv);
                const CMission *pmission = PMissionOfNode(pnodeReal);
                fPass = pmission && inst.m_iBranchSlot >= 0 && inst.m_iBranchSlot < pnodeReal->m_cbranch &&
                        pmission->PBranchChoice(pnodeReal->m_abranch[inst.m_iBranchSlot].m_key).FContains(iv);
            }
            if (fPass) {
                const STaskElement *pelemAuto = inst.PLastElemOfKind(TASKELEMK_AutoComplete);
                if (pelemAuto && FAutoCompleteAllowed(pelemAuto, &inst)) {
                    t = TGTS_Complete;
                    fAuto = true;
                } else {
                    t = TGTS_Available;
                }
            }
        }

        if (fAdjustFlags) {
            uint8_t grf = entry.Flags();
            if (t < stateOldSeed)
                grf &= uint8_t(~kgrfFlagsClearedLowered);
            if (t == TGTS_Unavailable)
                grf &= uint8_t(~kgrfFlagsClearedUnavailable);
            const STaskElement *pelemFlag = inst.PLastElemOfKind(TASKELEMK_Flag);
            if (t != TGTS_Unavailable && pelemFlag && pelemFlag->m_bFlag)
                grf |= kgrfTaskDiscovered;
            entry.SetFlags(grf);
        }

        const bool fChanged = t != w || fWasExpanded;
        const bool fNewAuto = fAuto && !(entry.m_bWork & kgrfWorkAuto);

        // Guarded set: within a pass an instance takes each state once and never falls back
        // below complete; one that would is in conflict and stops propagating.
        const uint8_t grfGiven = uint8_t((entry.m_bWork >> kgrfWorkGivenShift) & 7);
        if ((grfGiven & (1u << t)) || (t < TGTS_Complete && (grfGiven & (1u << TGTS_Complete)))) {
            entry.SetMark(TASKMARKK_Conflict);
        } else {
            entry.SetState(t);
            entry.m_bWork = uint8_t(entry.m_bWork | (1u << (kgrfWorkGivenShift + t)));
        }
        entry.m_bWork = uint8_t(fAuto ? entry.m_bWork | kgrfWorkAuto : entry.m_bWork & ~kgrfWorkAuto);
        if (entry.Mark() == TASKMARKK_Conflict)
            continue;

        const int s = entry.State();
        if (fAdjustFlags) {
            uint8_t grf = entry.Flags();
            if (s == TGTS_Available)
                grf &= uint8_t(~kgrfFlagNew);
            else if (s == TGTS_Complete)
                grf |= kgrfTaskDiscovered;
            else
                grf &= uint8_t(~kgrfFlagsClearedUnavailable);
            entry.SetFlags(grf);
        }
        if (fChanged || fNewAuto) {
            for (int k = inst.m_cNext - 1; k >= 0; --k)
                queue.PushIfEligible(aiLink[inst.m_iNextFirst + k], false);
        }
        if (!fChanged)
            continue;

        const STaskPath path = PathOfInst(&inst);
        for (int c = path.m_c; c >= 1; --c)
            queueDependents(c, path.m_ahash);
        if (t != TGTS_Complete && RunStateByIndex(iv) != TGTS_Complete)
            continue;
        const STaskNode *pnodeOwn = PNodeRecord(inst.m_iNode);
        if (pnodeOwn && pnodeOwn->m_iLast == uint16_t(iv) && pnodeOwn->m_fCloseOnFinish) {
            for (int i = pnodeOwn->m_iRangeFirst; i < pnodeOwn->m_iRangeEnd; ++i) {
                if (m_apinst[i]->m_iNode == pnodeOwn->m_i)
                    queue.PushIfEligible(int16_t(i), true);
            }
        }
        for (int k = 0; k < inst.m_cWatcher; ++k)
            queue.PushIfEligible(aiLink[inst.m_iWatcherFirst + k], true);
        if (inst.FHasElemKind(TASKELEMK_Fact)) {
            for (int k = 0; k < inst.m_celem; ++k) {
                const STaskElement &elem = *inst.m_apelem[k];
                if (elem.m_kind != TASKELEMK_Fact)
                    continue;
                CVariant var;
                if (ComputeFact(elem.m_hash, scratch, &var))
                    scratch.PBlackboard()->ValueSet(1, &elem.m_hash, var);
                queueDependents(1, &elem.m_hash);
            }
        }
        if (pnodeOwn && pnodeOwn->GetPhase(this) != pnodeOwn->GetPhase(&scratch)) {
            const STaskPath pathNode = PathOfNode(pnodeOwn);
            queueDependents(pathNode.m_c, pathNode.m_ahash);
        }
    }
}
