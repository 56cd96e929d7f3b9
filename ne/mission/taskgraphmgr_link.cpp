#include "ne/converse/pathrecordtable.h"
#include "ne/core/allocstack.h"
#include "ne/core/hashname.h"
#include "ne/core/identity.h"
#include "ne/damage/blackboard.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/mission/taskstatescratch.h"
#include "ne/object/lo.h"
#include "ne/profile/playerprofile.h"
#include "ne/script/signalhub.h"
#include "ne/script/variant.h"

#include <cstring>

// Going live, the node-flag readers, facts and their dependents, and the successor walks.

namespace {

constexpr int32_t kSignalFactsReplayed = 227;
constexpr uint32_t kgrfGameModeCoop = 2;
constexpr uint32_t kNodekListsRegisteredOnlyFirst = 20;
constexpr uint32_t kNodekListsRegisteredOnlyLast = 22;
constexpr uint32_t kNodekSystemicRepeatable = 27;

// Calls fn(value) for every entry of the map stored under this hash and key.
template <class F> void ForEachMatch(const CHashMap &mp, uint32_t hash, uint64_t key, F fn)
{
    if (mp.m_cBucket == 0)
        return;
    for (const CHashMap::SNode *pnode = mp.m_apBucket[hash % uint32_t(mp.m_cBucket)]; pnode;
         pnode = pnode->pNext) {
        if (pnode->hash == hash && pnode->key == key)
            fn(pnode->value);
    }
}

} // namespace

CVariant VariantFromTaskRaw(const STaskVariantRaw &raw)
{
    CVariant var;
    switch (raw.type) {
    case kSpliceTypeBool:
        var.AssignBool(uint32_t(raw.payload));
        break;
    case kSpliceTypeInt:
        var.AssignInt(int32_t(uint32_t(raw.payload)));
        break;
    case kSpliceTypeFloat: {
        float r;
        const uint32_t u = uint32_t(raw.payload);
        std::memcpy(&r, &u, sizeof(r));
        var.AssignFloat(r);
        break;
    }
    default:
        break;
    }
    return var;
}

namespace {

void ApplyFactElement(const STaskElement &elem, CVariant *pvar)
{
    switch (elem.m_n) {
    case FACTOPK_Set:
        *pvar = VariantFromTaskRaw(elem.m_var);
        break;
    case FACTOPK_Add:
        pvar->AssignInt(pvar->GetInt() + elem.m_nOperand);
        break;
    case FACTOPK_Subtract:
        pvar->AssignInt(pvar->GetInt() - elem.m_nOperand);
        break;
    default:
        break;
    }
}

} // namespace

// --- Facts

void CTaskGraphMgr::ReplayFacts(CBlackboard *pbb) const
{
    if (!pbb || !m_pimage)
        return;
    for (int i = 0; i < m_pimage->m_cfact; ++i) {
        const STaskFact &fact = m_pimage->m_afact[i];
        pbb->ValueSet(1, &fact.m_hash, VariantFromTaskRaw(fact.m_var));
    }
    for (int16_t i = 0; i < m_cinst; ++i) {
        const STaskInst &inst = *m_apinst[i];
        if (RunStateByIndex(i) != TGTS_Complete || !inst.FHasElemKind(TASKELEMK_Fact))
            continue;
        for (int k = 0; k < inst.m_celem; ++k) {
            const STaskElement &elem = *inst.m_apelem[k];
            if (elem.m_kind != TASKELEMK_Fact)
                continue;
            const CVariant *pvarHave = pbb->PFactFind(elem.m_hash);
            CVariant var = pvarHave ? *pvarHave : CVariant();
            ApplyFactElement(elem, &var);
            pbb->ValueSet(1, &elem.m_hash, var);
        }
    }
    if (pbb == m_pbb)
        FireSignalNoArgs(&g_signalhub, kSignalFactsReplayed);
}

bool CTaskGraphMgr::ComputeFact(uint64_t hashFact, const CTaskStateReader &reader, CVariant *pvar) const
{
    *pvar = CVariant();
    for (int i = 0; i < m_pimage->m_cfact; ++i) {
        if (m_pimage->m_afact[i].m_hash == hashFact)
            *pvar = VariantFromTaskRaw(m_pimage->m_afact[i].m_var);
    }
    for (int16_t i = 0; i < m_cinst; ++i) {
        const STaskInst &inst = *m_apinst[i];
        if (!inst.FHasElemKind(TASKELEMK_Fact) || reader.RunStateByIndex(i) != TGTS_Complete)
            continue;
        for (int k = 0; k < inst.m_celem; ++k) {
            const STaskElement &elem = *inst.m_apelem[k];
            if (elem.m_kind == TASKELEMK_Fact && elem.m_hash == hashFact)
                ApplyFactElement(elem, pvar);
        }
    }
    return pvar->TypeCode() != kSpliceTypeVoid;
}

void CTaskGraphMgr::CollectDependents(int ckey, const uint64_t *akey, CAry<int16_t> *paryiinst) const
{
    if (ckey <= 0 || !akey)
        return;
    if (ckey == 1 && CBlackboard::FDeclaresFact(kcidBlackboard, akey[0])) {
        ForEachMatch(m_mpRuleByFact, FoldKey64(akey[0]), akey[0],
                     [&](uint64_t value) { paryiinst->Append(int16_t(value)); });
        return;
    }
    const uint32_t hash = HashRuleKey(ckey, akey);
    ForEachMatch(m_mpRuleByRef, hash, hash, [&](uint64_t value) {
        const SRuleRef &ref = m_aryruleref[int(value)];
        if (ref.m_ckey != ckey)
            return;
        for (int i = 0; i < ckey; ++i) {
            if (ref.m_akey[i] != akey[i])
                return;
        }
        paryiinst->Append(ref.m_iinst);
    });
}

bool CTaskGraphMgr::FJoinsCommitted(const STaskInst &inst) const
{
    const int16_t *aiPrev = m_pimage->m_aiLink + inst.m_iPrevFirst;
    int cComplete = 0;
    for (int k = 0; k < inst.m_cPrev; ++k)
        cComplete += RunStateByIndex(aiPrev[k]) >= TGTS_Complete ? 1 : 0;
    if (inst.m_joink == TGTRLK_AllPrevTasks)
        return cComplete == inst.m_cPrev;
    return inst.m_joink == TGTRLK_AnyPrevTask && cComplete > 0;
}

bool CTaskGraphMgr::FClosedBy(const STaskInst &inst, const CTaskStateReader &reader)
{
    if (inst.m_closek == 0)
        return reader.RunStateByIndex(int16_t(inst.m_iCloseA)) == TGTS_Complete;
    if (inst.m_closek == 1)
        return reader.RunStateByIndex(int16_t(inst.m_iCloseA)) == TGTS_Complete &&
               reader.RunStateByIndex(int16_t(inst.m_iCloseB)) <= TGTS_Available;
    return false;
}

void CTaskGraphMgr::OnFactChanged(uint64_t hashFact)
{
    if (!m_pimage)
        return;
    CAry<int16_t> aryiDep;
    CollectDependents(1, &hashFact, &aryiDep);
    if (aryiDep.C() == 0)
        return;
    CAllocStackFrame frame;
    CTaskStateScratch scratch(this);
    for (int16_t i : aryiDep) {
        const STaskInst &inst = *m_apinst[i];
        const STaskElement *pelemRule = inst.PLastElemOfKind(TASKELEMK_Rule);
        if (RunStateByIndex(i) == TGTS_Available) {
            if (FClosedBy(inst, scratch) || (pelemRule && !scratch.EvaluateRule(pelemRule->m_prule)))
                scratch.Entry(i).SetState(TGTS_Unavailable);
        } else if (RunStateByIndex(i) == TGTS_Unavailable) {
            if (FJoinsCommitted(inst) && !FClosedBy(inst, scratch) &&
                (!pelemRule || scratch.EvaluateRule(pelemRule->m_prule)))
                scratch.Entry(i).SetState(TGTS_Available);
        }
    }
    CommitScratch(scratch, TSEEKK_None, uint64_t(HashName("fact")));
}

void CTaskGraphMgr::OnTimeOfDayChanged()
{
    OnFactChanged(uint64_t(HashName("TIME_OF_DAY")));
    OnFactChanged(uint64_t(HashName("IS_DAY")));
    OnFactChanged(uint64_t(HashName("IS_NIGHT")));
}

// --- Going live

void CTaskGraphMgr::GoLive(const SWorldProgress *pprogress, uint32_t grfGameMode)
{
    if (m_nLive <= 0)
        return;
    m_nLive = 2;
    m_grfGameMode = grfGameMode;
    {
        CAllocStackFrame frame;
        CTaskStateScratch scratch(this);
        ReadProgress(&scratch, pprogress);
        if (grfGameMode != kgrfGameModeCoop && pprogress && pprogress->m_fNewGamePlus)
            BuildLedger();
        CommitScratch(scratch, TSEEKK_LoadGameState, uint64_t(HashName("Loading")));
    }
    DrainEventQueue();
    g_pathrecordtable.Rebuild(m_pimage);
}

// --- Node flags

uint32_t CTaskGraphMgr::ComputeNodeFlags(const STaskNode *pnode, const CTaskStateReader *preader) const
{
    if (!preader)
        preader = this;
    CAry<const STaskInst *> arypinst;
    CollectListedInstances(pnode, &arypinst);
    uint32_t grf = 0;
    for (const STaskInst *pinst : arypinst)
        grf |= preader->TaskFlagsOf(pinst);
    return grf;
}

void CTaskGraphMgr::CollectFlagNodes(const STaskInst *pinst, ITaskNodeSink *psink) const
{
    if (!pinst)
        return;
    const STaskNode *pnode = PTaskNodeOfInstance(pinst->m_i);
    if (pinst->FHasElemKind(TASKELEMK_NodeFlagSource) && pnode)
        psink->Append(pnode);
    const STaskInstState &inststate = m_ainststate[pinst->m_i];
    if (inststate.m_arypnode.C() > 0) {
        for (const STaskNode *pnodeAttached : inststate.m_arypnode)
            psink->Append(pnodeAttached);
        return;
    }
    if (!pnode)
        return;
    const STaskElement *pelemFlag = pinst->PLastElemOfKind(TASKELEMK_Flag);
    if (pinst->m_bListsNode != 0 || pinst->m_outcomek == 0 ||
        (pnode->m_iFirst == uint16_t(pinst->m_i) && pinst->m_outcomek == 1) ||
        (pelemFlag && pelemFlag->m_bFlag))
        psink->Append(pnode);
}

void CTaskGraphMgr::CollectListedInstances(const STaskNode *pnode, CAry<const STaskInst *> *parypinst) const
{
    if (!pnode)
        return;
    const auto appendUnique = [&](const STaskInst *pinst) {
        for (const STaskInst *pinstHave : *parypinst) {
            if (pinstHave == pinst)
                return;
        }
        parypinst->Append(pinst);
    };
    if (pnode->m_i >= 0 && pnode->m_i < m_cnode) {
        for (CBasic *pobj : m_anodestate[pnode->m_i].m_arypobjRegistered) {
            if (const STaskInst *pinst = pobj ? PTaskOfObject(static_cast<const CLo *>(pobj)) : nullptr)
                appendUnique(pinst);
        }
    }
    if (pnode->m_nodek >= kNodekListsRegisteredOnlyFirst && pnode->m_nodek <= kNodekListsRegisteredOnlyLast)
        return;
    class CFindSink : public ITaskNodeSink
    {
    public:
        explicit CFindSink(const STaskNode *pnode) : m_pnode(pnode) {}
        void Append(const STaskNode *pnode) override { m_fFound |= pnode == m_pnode; }
        const STaskNode *m_pnode;
        bool m_fFound = false;
    };
    for (int i = pnode->m_iRangeFirst; i < pnode->m_iRangeEnd; ++i) {
        CFindSink sink(pnode);
        CollectFlagNodes(m_apinst[i], &sink);
        if (sink.m_fFound)
            appendUnique(m_apinst[i]);
    }
}

bool CTaskGraphMgr::FAutoCompleteAllowed(const STaskElement *pelem, const STaskInst *pinst) const
{
    if (!pelem || !pinst)
        return false;
    if (pelem->m_n != -1 && pelem->m_n == g_gametextlanguage.m_languageText)
        return false;
    if (pelem->m_nLanguage2Required != -1 &&
        pelem->m_nLanguage2Required != g_gametextlanguage.m_languageVoice)
        return false;
    if (pelem->m_nLanguage2Forbidden != -1 &&
        pelem->m_nLanguage2Forbidden == g_gametextlanguage.m_languageVoice)
        return false;
    if (pelem->m_fActivity && g_pathrecordtable.FHoldsPath(PathOfInst(pinst)))
        return false;
    const bool fNewGamePlus = FIsSlotNewGamePlus(&g_gamestate);
    if (pelem->m_fNewGamePlus && !fNewGamePlus)
        return false;
    if (pelem->m_fLastGame && (!fNewGamePlus || !(m_ainststate[pinst->m_i].m_grfPrev & 1)))
        return false;
    return true;
}

bool CTaskGraphMgr::FIsOutsideGameMode(const STaskInst *pinst) const
{
    return pinst && pinst->m_iGameMode != -1 && !((m_grfGameMode >> (pinst->m_iGameMode & 31)) & 1);
}

// --- Walks. Each keeps a visited set, so shared successors are walked once and a damaged
// cycle cannot loop.

void CTaskGraphMgr::CollectNextStops(int16_t iinst, CAry<int16_t> *paryiinst) const
{
    const STaskInst *pinstStart = PInst(iinst);
    if (!pinstStart)
        return;
    CAry<uint8_t> aryfSeen;
    aryfSeen.Reserve(m_cinst);
    for (int i = 0; i < m_cinst; ++i)
        aryfSeen.Append(0);
    // Depth first in successor order, as a recursion would visit them.
    CAry<int16_t> aryiStack;
    const auto pushSuccessors = [&](const STaskInst &inst) {
        for (int k = inst.m_cNext - 1; k >= 0; --k)
            aryiStack.Append(m_pimage->m_aiLink[inst.m_iNextFirst + k]);
    };
    aryfSeen[iinst] = 1;
    const auto fWalksOn = [&](const STaskInst &inst) {
        return FAutoCompleteAllowed(inst.PLastElemOfKind(TASKELEMK_AutoComplete), &inst);
    };
    if (fWalksOn(*pinstStart))
        pushSuccessors(*pinstStart);
    else
        for (int k = 0; k < pinstStart->m_cNext; ++k)
            paryiinst->Append(m_pimage->m_aiLink[pinstStart->m_iNextFirst + k]);
    while (aryiStack.C() > 0) {
        const int16_t i = aryiStack[--aryiStack.m_c];
        if (aryfSeen[i])
            continue;
        aryfSeen[i] = 1;
        const STaskInst &inst = *m_apinst[i];
        if (fWalksOn(inst)) {
            pushSuccessors(inst);
        } else {
            for (int k = 0; k < inst.m_cNext; ++k)
                paryiinst->Append(m_pimage->m_aiLink[inst.m_iNextFirst + k]);
        }
    }
}

bool CTaskGraphMgr::FCollectPathTo(int16_t iFrom, int16_t iTo, CAry<int16_t> *paryiinstSet) const
{
    if (iFrom == -1 || iTo == -1 || iTo < iFrom || !PInst(iFrom) || !PInst(iTo))
        return false;
    const auto insert = [&](int16_t i) {
        for (int16_t iHave : *paryiinstSet) {
            if (iHave == i)
                return;
        }
        paryiinstSet->Append(i);
    };
    if (iFrom == iTo) {
        insert(iFrom);
        return true;
    }
    // reach[i]: 0 unknown, 1 reaches iTo, 2 does not. Successors lie above their instance, so
    // deciding the instances from iTo down to iFrom decides each one from decided successors.
    CAry<uint8_t> aryreach;
    for (int i = 0; i < m_cinst; ++i)
        aryreach.Append(0);
    aryreach[iTo] = 1;
    for (int i = iTo - 1; i >= iFrom; --i) {
        const STaskInst &inst = *m_apinst[i];
        uint8_t reach = 2;
        for (int k = 0; k < inst.m_cNext; ++k) {
            const int16_t iNext = m_pimage->m_aiLink[inst.m_iNextFirst + k];
            if (iNext <= iTo && aryreach[iNext] == 1)
                reach = 1;
        }
        aryreach[i] = reach;
    }
    if (aryreach[iFrom] != 1)
        return false;
    // Every instance on a path from iFrom: reachable from it and reaching iTo.
    CAry<uint8_t> aryfOn;
    for (int i = 0; i < m_cinst; ++i)
        aryfOn.Append(0);
    aryfOn[iFrom] = 1;
    for (int i = iFrom; i <= iTo; ++i) {
        if (!aryfOn[i] || aryreach[i] != 1)
            continue;
        insert(int16_t(i));
        const STaskInst &inst = *m_apinst[i];
        for (int k = 0; k < inst.m_cNext; ++k) {
            const int16_t iNext = m_pimage->m_aiLink[inst.m_iNextFirst + k];
            if (iNext <= iTo)
                aryfOn[iNext] = 1;
        }
    }
    return true;
}

void CTaskGraphMgr::CollectRepeatableInstances(CAry<int16_t> *paryiinst) const
{
    paryiinst->Reserve(512);
    for (int i = 0; i < m_cnode; ++i) {
        const STaskNode &node = *m_apnode[i];
        if (node.m_fAlias || node.m_nodek != kNodekSystemicRepeatable)
            continue;
        for (int k = node.m_iRangeFirst; k < node.m_iRangeEnd; ++k)
            paryiinst->Append(int16_t(k));
    }
}
