#include "ne/mission/taskgraphmgr.h"

// What an instance's change of run state means: so far the nodes whose status it affects; the
// element effects (grants, locks, triggers, trophies) come with their owners.

void CTaskGraphMgr::OnInstanceStateChanged(const STaskInst *pinst, int, int, int32_t,
                                           CAry<const STaskNode *> *parypnodeStatus)
{
    const STaskNode *pnode = PTaskNodeOfInstance(pinst->m_i);
    if (!pnode)
        return;
    if (pinst->m_outcomek != 255 || pnode->m_iFirst == uint16_t(pinst->m_i) ||
        pnode->m_iLast == uint16_t(pinst->m_i))
        parypnodeStatus->Append(pnode);
}
