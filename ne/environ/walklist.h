#pragma once

// An intrusive doubly linked list whose walks survive the removal of any element: each walk
// registers a cursor, and unlinking an element moves every cursor that points at it to its
// successor. T has T *m_pNext, *m_pPrev. Main thread.
template <class T> struct SWalkList
{
    struct SCursor
    {
        T *pNext;
        SCursor *pCursorNext;
    };

    // A walk in list order; elements unlinked during the walk are skipped.
    class CWalk
    {
    public:
        explicit CWalk(SWalkList &list) : m_list(list)
        {
            m_cursor = {list.pFirst, list.pCursors};
            list.pCursors = &m_cursor;
        }
        ~CWalk() { m_list.pCursors = m_cursor.pCursorNext; } // walks nest
        CWalk(const CWalk &) = delete;
        CWalk &operator=(const CWalk &) = delete;

        T *PNext()
        {
            T *p = m_cursor.pNext;
            if (p)
                m_cursor.pNext = p->m_pNext;
            return p;
        }

    private:
        SWalkList &m_list;
        SCursor m_cursor;
    };

    void Append(T *p)
    {
        p->m_pNext = nullptr;
        p->m_pPrev = pLast;
        (pLast ? pLast->m_pNext : pFirst) = p;
        pLast = p;
    }

    void Unlink(T *p)
    {
        for (SCursor *pcursor = pCursors; pcursor; pcursor = pcursor->pCursorNext) {
            if (pcursor->pNext == p)
                pcursor->pNext = p->m_pNext;
        }
        (p->m_pPrev ? p->m_pPrev->m_pNext : pFirst) = p->m_pNext;
        (p->m_pNext ? p->m_pNext->m_pPrev : pLast) = p->m_pPrev;
        p->m_pNext = p->m_pPrev = nullptr;
    }

    T *pFirst = nullptr;
    T *pLast = nullptr;
    SCursor *pCursors = nullptr; // the running walks, innermost first
};
