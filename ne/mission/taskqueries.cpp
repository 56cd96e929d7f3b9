#include "ne/mission/taskgraphmgr.h"
#include "ne/world/worldmgr.h"

// The state tests of a node that the HUD, the markers and the guidance ask.

// The node the current warp serves, any node once the warp settles, else an available or
// active one.
bool CTaskGraphMgr::FIsPresentableNow(const STaskNode *pnode) const
{
    if (pnode == g_worldmgr.GetWarpMission() || g_worldmgr.FIsWarpSettling())
        return true;
    if (pnode->m_i < 0 || pnode->m_i >= m_cnode)
        return false;
    const int status = m_anodestate[pnode->m_i].m_status;
    return status == MISSIONS_Available || status == MISSIONS_Active;
}

bool CTaskGraphMgr::FIsTrackableNow(const STaskNode *pnode) const
{
    if (!pnode)
        return true;
    return FIsPresentableNow(pnode) && FIsNodeKindTrackable(pnode->m_nodek);
}

int CTaskGraphMgr::GetNotificationListIndex(const STaskNode *pnode) const
{
    if (!pnode || !FIsPresentableNow(pnode) || !FIsNodeKindTrackable(pnode->m_nodek))
        return -1;
    return NotificationListIndexOfKind(pnode->m_nodek);
}

void CTaskGraphMgr::ListBitIndices(const STaskInst *pinst, CAry<uint8_t> *parybIndex) const
{
    const STaskElement *pelem = PFindElemInPredecessors(pinst, TASKELEMK_BitList, true, nullptr, nullptr);
    if (!pelem || !pelem->m_pbBits)
        return;
    for (int ib = 0; ib < pelem->m_n; ++ib) {
        for (int bit = 0; bit < 8; ++bit) {
            if (!((pelem->m_pbBits[ib] >> bit) & 1))
                continue;
            const uint8_t bIndex = uint8_t(8 * ib + bit);
            bool fListed = false;
            for (uint8_t b : *parybIndex)
                fListed = fListed || b == bIndex;
            if (!fListed)
                parybIndex->Append(bIndex);
        }
    }
}

bool CTaskGraphMgr::ListBitIndicesByPath(const STaskPath &path, CAry<uint8_t> *parybIndex) const
{
    const STaskInst *pinst = PTaskInstByPath(path, nullptr, 0);
    if (!pinst)
        return false;
    ListBitIndices(pinst, parybIndex);
    return true;
}

void CTaskGraphMgr::CollectCurrentTasks(CAry<const STaskInst *> *parypinst) const
{
    for (int i = 0; i < m_cinst; ++i) {
        if (RunStateByIndex(int16_t(i)) == TGTS_Available)
            parypinst->Append(m_apinst[i]);
    }
}
