#include "ne/mission/taskgraphmgr.h"

#include <algorithm>
#include <strings.h>

// Finding instances and nodes by name, index and path, and the answers derived from them.

namespace {

constexpr uint64_t kahashStoryPart[] = {0x921b30cea1e78b3full, 0xcbe92afc74b89c43ull, 0x86e548f5e97838f5ull,
                                        0x6784427885fa69dbull};

} // namespace

const STaskNode *CTaskGraphMgr::PTaskNodeByName(uint64_t hash) const
{
    for (int i = 0; i < m_cnode; ++i) {
        if (m_apnode[i]->m_hash == hash)
            return m_apnode[i]->m_fAlias ? nullptr : m_apnode[i];
    }
    return nullptr;
}

const STaskNode *CTaskGraphMgr::PNodeByIndex(int16_t inode) const
{
    const STaskNode *pnode = PNodeRecord(inode);
    return pnode && !pnode->m_fAlias ? pnode : nullptr;
}

const STaskNode *CTaskGraphMgr::PTaskNodeByPath(const STaskPath &path) const
{
    if (m_nLive <= 0 || path.m_c == 0)
        return nullptr;
    const uint64_t hashLast = path.m_ahash[path.m_c - 1];
    for (int i = 0; i < m_cnode; ++i) {
        if (m_apnode[i]->m_hash == hashLast && PathOfNode(m_apnode[i]) == path)
            return m_apnode[i];
    }
    return nullptr;
}

const STaskNode *CTaskGraphMgr::PPlainTaskNodeByPath(const STaskPath &path) const
{
    const STaskNode *pnode = PTaskNodeByPath(path);
    return pnode && !pnode->m_fAlias ? pnode : nullptr;
}

const STaskInst *CTaskGraphMgr::PTaskInstByPath(const STaskPath &path, const STaskPath *ppathPrefix,
                                                int levelMin) const
{
    if (m_nLive < levelMin || path.m_c == 0 || m_mpInstByName.C() == 0)
        return nullptr;
    STaskPath pathCombined;
    const bool fCombined = ppathPrefix && ppathPrefix->m_c + path.m_c <= kcTaskPathMax - 1;
    if (fCombined) {
        pathCombined = *ppathPrefix;
        for (int i = 0; i < path.m_c; ++i)
            pathCombined.FAppend(path.m_ahash[i]);
    }
    const uint64_t hashLast = path.m_ahash[path.m_c - 1];
    const uint32_t hash = FoldKey64(hashLast);
    const CHashMap &mp = m_mpInstByName;
    for (const CHashMap::SNode *pnode = mp.m_apBucket[hash % uint32_t(mp.m_cBucket)]; pnode;
         pnode = pnode->pNext) {
        if (pnode->key != hashLast)
            continue;
        const auto *pinst = reinterpret_cast<const STaskInst *>(uintptr_t(pnode->value));
        const STaskPath pathInst = PathOfInst(pinst);
        if (pathInst == path || (fCombined && pathInst == pathCombined))
            return pinst;
    }
    return nullptr;
}

const STaskNode *CTaskGraphMgr::PTaskNodeOfInstance(int16_t iinst) const
{
    const STaskInst *pinst = PInst(iinst);
    if (!pinst)
        return nullptr;
    int depth = 0;
    for (const STaskNode *pnode = PNodeRecord(pinst->m_iNode); pnode && depth <= kcTaskNodeDepthMax;
         pnode = PNodeRecord(pnode->m_iParent), ++depth) {
        if (!pnode->m_fAlias)
            return pnode;
    }
    return nullptr;
}

int64_t CTaskGraphMgr::GetWorldOriginOfPath(const STaskPath &path, const char **ppszWorld) const
{
    *ppszWorld = "";
    const STaskInst *pinst = PTaskInstByPath(path, nullptr, 1);
    if (!pinst) {
        const STaskNode *pnode = PTaskNodeByPath(path);
        pinst = pnode ? PInst(int16_t(pnode->m_iFirst)) : nullptr;
    }
    const STaskElement *pelem = PFindElemInPredecessors(pinst, TASKELEMK_WorldOrigin, true, nullptr, nullptr);
    if (!pelem)
        return -1;
    if (pelem->m_pszWorld)
        *ppszWorld = pelem->m_pszWorld;
    return int64_t(pelem->m_hash);
}

void CTaskGraphMgr::CollectWorldNames(std::vector<const char *> *papszWorld) const
{
    for (int16_t i = 0; i < m_cinst; ++i) {
        const STaskInst *pinst = m_apinst[i];
        if (!pinst || !(pinst->m_grfElemKind & (1ull << TASKELEMK_WorldOrigin)))
            continue;
        for (int k = 0; k < pinst->m_celem; ++k) {
            const STaskElement *pelem = pinst->m_apelem[k];
            if (pelem->m_kind != TASKELEMK_WorldOrigin || !pelem->m_pszWorld || !*pelem->m_pszWorld)
                continue;
            const char *pszWorld = pelem->m_pszWorld;
            const bool fListed = std::any_of(papszWorld->begin(), papszWorld->end(),
                                             [pszWorld](const char *psz) { return strcasecmp(psz, pszWorld) == 0; });
            if (!fListed)
                papszWorld->push_back(pszWorld);
        }
    }
}

bool CTaskGraphMgr::FHasLiveLink(const STaskNode *pnode) const
{
    return pnode && pnode->m_i >= 0 && pnode->m_i < m_cnode && m_anodestate &&
           m_anodestate[pnode->m_i].m_pnodeobj != nullptr;
}

const STaskNode *CTaskGraphMgr::PNearestLiveNode(const STaskInst *pinst) const
{
    if (!pinst)
        return nullptr;
    int depth = 0;
    for (const STaskNode *pnode = PNodeRecord(pinst->m_iNode); pnode && depth <= kcTaskNodeDepthMax;
         pnode = PNodeRecord(pnode->m_iParent), ++depth) {
        if (FHasLiveLink(pnode))
            return pnode;
    }
    return nullptr;
}

const STaskElement *CTaskGraphMgr::PFindElemInPredecessors(const STaskInst *pinst, uint8_t kind,
                                                           bool fIgnoreState, const CTaskStateReader *preader,
                                                           const STaskInst **ppinstOut) const
{
    if (ppinstOut)
        *ppinstOut = nullptr;
    if (!pinst)
        return nullptr;
    if (!preader)
        preader = this;
    const auto fLooked = [&](int16_t i) {
        return fIgnoreState || preader->RunStateByIndex(i) != TGTS_Unavailable;
    };
    if (fLooked(pinst->m_i)) {
        if (const STaskElement *pelem = pinst->PLastElemOfKind(kind)) {
            if (ppinstOut)
                *ppinstOut = pinst;
            return pelem;
        }
    }
    CAry<uint8_t> aryfSeen;
    for (int i = 0; i < m_cinst; ++i)
        aryfSeen.Append(0);
    aryfSeen[pinst->m_i] = 1;
    // Sorted by index, the largest on top.
    CAry<int16_t> aryiStack;
    const auto push = [&](int16_t i) {
        aryfSeen[i] = 1;
        int iPos = aryiStack.C();
        aryiStack.Append(i);
        while (iPos > 0 && aryiStack[iPos - 1] > i) {
            aryiStack[iPos] = aryiStack[iPos - 1];
            --iPos;
        }
        aryiStack[iPos] = i;
    };
    for (int k = 0; k < pinst->m_cPrev; ++k) {
        const int16_t iPrev = m_pimage->m_aiLink[pinst->m_iPrevFirst + k];
        if (!aryfSeen[iPrev])
            push(iPrev);
    }
    while (aryiStack.C() > 0) {
        const STaskInst *pinstTop = m_apinst[aryiStack[--aryiStack.m_c]];
        if (fLooked(pinstTop->m_i)) {
            if (const STaskElement *pelem = pinstTop->PLastElemOfKind(kind)) {
                if (ppinstOut)
                    *ppinstOut = pinstTop;
                return pelem;
            }
        }
        for (int k = 0; k < pinstTop->m_cPrev; ++k) {
            const int16_t iPrev = m_pimage->m_aiLink[pinstTop->m_iPrevFirst + k];
            if (!aryfSeen[iPrev])
                push(iPrev);
        }
    }
    return nullptr;
}

int CTaskGraphMgr::GetStoryPartIndex(const STaskNode *pnode) const
{
    if (!pnode || pnode->m_iFirst == 0xffff)
        return -1;
    int aiPart[4];
    for (int k = 0; k < 4; ++k) {
        const STaskNode *pnodePart = nullptr;
        for (int i = 0; i < m_cnode && !pnodePart; ++i) {
            if (m_apnode[i]->m_hash == kahashStoryPart[k])
                pnodePart = m_apnode[i];
        }
        aiPart[k] = pnodePart && !pnodePart->m_fAlias ? int(pnodePart->m_iFirst) : -1;
    }
    int answer = -1;
    CAry<uint8_t> aryfSeen;
    for (int i = 0; i < m_cinst; ++i)
        aryfSeen.Append(0);
    CAry<int16_t> aryiQueue;
    aryiQueue.Append(int16_t(pnode->m_iFirst));
    aryfSeen[pnode->m_iFirst] = 1;
    for (int iq = 0; iq < aryiQueue.C(); ++iq) {
        const int16_t i = aryiQueue[iq];
        int iPart = -1;
        for (int k = 0; k < 4; ++k) {
            if (aiPart[k] == i)
                iPart = k;
        }
        if (iPart != -1) {
            answer = answer > iPart ? answer : iPart;
            continue;
        }
        const STaskInst &inst = *m_apinst[i];
        for (int k = 0; k < inst.m_cPrev; ++k) {
            const int16_t iPrev = m_pimage->m_aiLink[inst.m_iPrevFirst + k];
            if (!aryfSeen[iPrev]) {
                aryfSeen[iPrev] = 1;
                aryiQueue.Append(iPrev);
            }
        }
    }
    return answer;
}

float CTaskGraphMgr::GetProgressFraction(int16_t iFirst, int16_t iLast, bool fLeaveOutFirst,
                                         bool fLeaveOutLast) const
{
    if (iFirst == iLast)
        return RunStateByIndex(iFirst) == TGTS_Complete ? 1.0f : 0.0f;
    if (iLast < iFirst)
        return 0.0f;
    CAry<int16_t> aryi;
    if (!FCollectPathTo(iFirst, iLast, &aryi))
        return 0.0f;
    int c = 0;
    int n = aryi.C();
    for (int16_t i : aryi)
        c += RunStateByIndex(i) == TGTS_Complete ? 1 : 0;
    if (fLeaveOutFirst) {
        --n;
        c -= RunStateByIndex(iFirst) == TGTS_Complete ? 1 : 0;
    }
    if (fLeaveOutLast) {
        --n;
        c -= RunStateByIndex(iLast) == TGTS_Complete ? 1 : 0;
    }
    if (n > 0)
        return float(c) / float(n);
    return RunStateByIndex(iLast) == TGTS_Complete ? 1.0f : 0.0f;
}

float CTaskGraphMgr::GetClassCompletion(int32_t iWeightClass) const
{
    int c = 0;
    int cComplete = 0;
    for (int i = 0; i < m_cnode; ++i) {
        const STaskNode &node = *m_apnode[i];
        if (node.m_fAlias || node.m_iRewardWeight != iWeightClass)
            continue;
        ++c;
        cComplete += m_anodestate[i].m_status == MISSIONS_Complete ? 1 : 0;
    }
    return c > 0 ? float(cComplete) / float(c) : 0.0f;
}
