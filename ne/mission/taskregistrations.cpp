#include "ne/mission/taskgraphmgr.h"
#include "ne/object/lo.h"

// Objects registered on nodes: the guidance objects that point the player at a node's tasks.

void CTaskGraphMgr::RegisterNodeObject(const STaskNode *pnode, CLo *plo)
{
    if (!pnode || pnode->m_i < 0 || pnode->m_i >= m_cnode || !plo)
        return;
    STaskNodeState &nodestate = m_anodestate[pnode->m_i];
    nodestate.m_arypobjRegistered.Append(plo);
    const STaskInst *pinst = PTaskOfObject(plo);
    if (!pinst)
        return;
    CAry<const STaskNode *> &arypnode = m_ainststate[pinst->m_i].m_arypnode;
    bool fListed = false;
    for (const STaskNode *pnodeHave : arypnode)
        fListed |= pnodeHave == pnode;
    if (!fListed)
        arypnode.Append(pnode);
    const uint32_t grfOld = nodestate.m_grfNode;
    nodestate.m_grfNode = grfOld | TaskFlagsOf(pinst);
    OnNodeFlagsChanged(pnode, grfOld, nodestate.m_grfNode);
}
