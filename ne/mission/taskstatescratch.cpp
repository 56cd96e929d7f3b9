#include "ne/mission/taskstatescratch.h"

#include "ne/core/scratchary.h"
#include "ne/damage/blackboard.h"
#include "ne/script/basic.h"
#include "ne/script/variant.h"

CTaskStateScratch::CTaskStateScratch(CTaskGraphMgr *pmgr) : m_pmgr(pmgr), m_c(pmgr->m_cinst)
{
    m_aentry = static_cast<STaskScratchEntry *>(PvScratchAlloc(uint64_t(m_c) * sizeof(STaskScratchEntry)));
    for (int i = 0; i < m_c; ++i) {
        const STaskInstState &inststate = pmgr->m_ainststate[i];
        STaskScratchEntry &entry = m_aentry[i];
        entry.m_grf = 0;
        entry.SetState(inststate.RunState());
        entry.SetFlags(inststate.m_grfTask);
        entry.m_bWork = 0;
        entry.m_bUnused = 0;
        entry.m_nJournal = 0;
    }
    TakeObjectRef(reinterpret_cast<CBasic **>(&m_pbb), new CBlackboard(nullptr));
    // The image's initial facts, then the manager's facts as they stand (those a commit
    // replayed and those set since).
    if (const STaskGraphImage *pimage = pmgr->m_pimage) {
        for (int i = 0; i < pimage->m_cfact; ++i)
            m_pbb->ValueSet(1, &pimage->m_afact[i].m_hash, VariantFromTaskRaw(pimage->m_afact[i].m_var));
    }
    if (pmgr->m_pbb)
        m_pbb->CopyFactsFrom(*pmgr->m_pbb);
}

CTaskStateScratch::~CTaskStateScratch()
{
    DropObjectRef(reinterpret_cast<CBasic **>(&m_pbb));
}

int CTaskStateScratch::RunStateByIndex(int16_t iinst) const
{
    return iinst >= 0 && iinst < m_c ? m_aentry[iinst].State() : -1;
}

int CTaskStateScratch::RunStateByPath(const STaskPath &path) const
{
    if (const STaskInst *pinst = m_pmgr->PTaskInstByPath(path, nullptr, 2))
        return RunStateOf(pinst);
    if (const STaskNode *pnode = m_pmgr->PTaskNodeByPath(path))
        return pnode->GetPhase(this);
    return -1;
}

uint32_t CTaskStateScratch::NodeFlagsOf(const STaskNode *pnode) const
{
    return m_pmgr->ComputeNodeFlags(pnode, this);
}

uint8_t CTaskStateScratch::TaskFlagsByIndex(int16_t iinst) const
{
    return iinst >= 0 && iinst < m_c ? m_aentry[iinst].Flags() : 0;
}

uint32_t CTaskStateScratch::FlagsByPath(const STaskPath &path) const
{
    if (const STaskInst *pinst = m_pmgr->PTaskInstByPath(path, nullptr, 2))
        return TaskFlagsOf(pinst);
    const STaskNode *pnode = m_pmgr->PTaskNodeByPath(path);
    return pnode && !pnode->m_fAlias ? m_pmgr->ComputeNodeFlags(pnode, this) : 0;
}

bool CTaskStateScratch::EvaluateRule(const SBlackboardPredicateList *prule) const
{
    SBlackboardStamp stamp;
    stamp.Init(this);
    return m_pbb->FPredicatesEvaluate(prule, stamp);
}
