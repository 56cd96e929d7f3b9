#pragma once

#include "ne/core/listcursor.h"
#include "ne/object/lo.h"

// The operations of the intrusive object lists, over one link kind.
template <SLoLink CLo::*pmlink> struct LoList
{
    // The running walks over lists of this link kind.
    static inline CListCursorChain s_curchain;

    static void Append(SLoList *plist, CLo *plo) { InsertAfter(plist, plo, plist->m_ploLast); }
    // After ploAfter, or at the head when it is null.
    static void InsertAfter(SLoList *plist, CLo *plo, CLo *ploAfter)
    {
        SLoLink &link = plo->*pmlink;
        link.m_ploPrev = ploAfter;
        link.m_ploNext = ploAfter ? (ploAfter->*pmlink).m_ploNext : plist->m_ploFirst;
        if (link.m_ploNext)
            (link.m_ploNext->*pmlink).m_ploPrev = plo;
        else
            plist->m_ploLast = plo;
        if (ploAfter)
            (ploAfter->*pmlink).m_ploNext = plo;
        else
            plist->m_ploFirst = plo;
    }
    static void Remove(SLoList *plist, CLo *plo)
    {
        SLoLink &link = plo->*pmlink;
        CLo **pploNextWordBefore = link.m_ploPrev ? &(link.m_ploPrev->*pmlink).m_ploNext : &plist->m_ploFirst;
        CLo **pploPrevWordAfter = link.m_ploNext ? &(link.m_ploNext->*pmlink).m_ploPrev : &plist->m_ploLast;
        s_curchain.OnUnlink(&link.m_ploNext, pploNextWordBefore, &link.m_ploPrev, pploPrevWordAfter);
        *pploNextWordBefore = link.m_ploNext;
        *pploPrevWordAfter = link.m_ploPrev;
        link = SLoLink{};
    }
    static CLo *PNext(const CLo *plo) { return (plo->*pmlink).m_ploNext; }

    // Calls fn on each object of the list in order; fn may unlink any member.
    template <class Fn> static void Walk(SLoList *plist, Fn fn)
    {
        CIter iter(plist);
        while (CLo *plo = iter.PNext())
            fn(plo);
    }

    // A forward walk that survives the removal of any object of the list,
    // the one it just gave included. Walks nest; each joins the chain for
    // its lifetime.
    class CIter
    {
    public:
        explicit CIter(SLoList *plist) { s_curchain.Push(&m_cur, &plist->m_ploFirst, false); }
        CIter(const CIter &) = delete;
        CIter &operator=(const CIter &) = delete;
        ~CIter() { s_curchain.Pop(&m_cur); }
        // The next object, or null at the end.
        CLo *PNext()
        {
            CLo *plo = PCursorNext<CLo>(m_cur);
            if (plo)
                m_cur.pvWord = &(plo->*pmlink).m_ploNext;
            return plo;
        }

    private:
        SListCursor m_cur;
    };
};

using LoSiblings = LoList<&CLo::m_linkSibling>;
using LoTypeList = LoList<&CLo::m_linkType>;
using LoNameList = LoList<&CLo::m_linkName>;
using LoNameOwnerList = LoList<&CLo::m_linkNameOwner>;
using LoGroupList = LoList<&CLo::m_linkGroup>;
