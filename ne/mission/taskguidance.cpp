#include "ne/mission/taskgraphmgr.h"

// Guidance queries and presentation steps of the task graph.

void CTaskGraphMgr::BuildSaveLayout(CAry<uint64_t> *paryhash) const
{
    CHashMap mpSeen;
    const auto appendOnce = [&](uint64_t hash) {
        if (mpSeen.PFind(FoldKey64(hash), hash))
            return;
        mpSeen.Insert(FoldKey64(hash), hash, 0);
        paryhash->Append(hash);
    };
    for (int i = 0; i < m_cinst; ++i)
        appendOnce(m_apinst[i]->m_hash);
    for (int i = 0; i < m_cnode; ++i)
        appendOnce(m_apnode[i]->m_hash);
}
