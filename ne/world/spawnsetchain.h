#pragma once

#include "ne/core/listcursor.h"
#include "ne/world/spawnset.h"

// The intrusive chains of spawn sets (a site's sets, a set's child sets) over one pair of
// links each. Walks register a cursor, so the element under a walk may leave. Main thread.
template <CSpawnSet *CSpawnSet::*pmNext, CSpawnSet *CSpawnSet::*pmPrev> struct SpawnSetChain
{
    static inline CListCursorChain s_curchain;

    static void Append(SSpawnSetChain *pchain, CSpawnSet *pset)
    {
        pset->*pmPrev = pchain->m_psetLast;
        pset->*pmNext = nullptr;
        if (pchain->m_psetLast)
            pchain->m_psetLast->*pmNext = pset;
        else
            pchain->m_psetFirst = pset;
        pchain->m_psetLast = pset;
    }
    static void Remove(SSpawnSetChain *pchain, CSpawnSet *pset)
    {
        CSpawnSet *psetPrev = pset->*pmPrev, *psetNext = pset->*pmNext;
        CSpawnSet **ppNextWordBefore = psetPrev ? &(psetPrev->*pmNext) : &pchain->m_psetFirst;
        CSpawnSet **ppPrevWordAfter = psetNext ? &(psetNext->*pmPrev) : &pchain->m_psetLast;
        s_curchain.OnUnlink(&(pset->*pmNext), ppNextWordBefore, &(pset->*pmPrev), ppPrevWordAfter);
        *ppNextWordBefore = psetNext;
        *ppPrevWordAfter = psetPrev;
        pset->*pmNext = pset->*pmPrev = nullptr;
    }

    // A forward walk that survives the removal of any set of the chain.
    class CIter
    {
    public:
        explicit CIter(SSpawnSetChain *pchain) { s_curchain.Push(&m_cur, &pchain->m_psetFirst, false); }
        CIter(const CIter &) = delete;
        CIter &operator=(const CIter &) = delete;
        ~CIter() { s_curchain.Pop(&m_cur); }
        CSpawnSet *PNext()
        {
            CSpawnSet *pset = PCursorNext<CSpawnSet>(m_cur);
            if (pset)
                m_cur.pvWord = &(pset->*pmNext);
            return pset;
        }

    private:
        SListCursor m_cur;
    };
};

using SpawnSetSiteChain = SpawnSetChain<&CSpawnSet::m_psetSiteNext, &CSpawnSet::m_psetSitePrev>;
using SpawnSetChildChain = SpawnSetChain<&CSpawnSet::m_psetNext, &CSpawnSet::m_psetPrev>;
