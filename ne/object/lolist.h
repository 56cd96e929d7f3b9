#pragma once

#include "ne/object/lo.h"

// A running iteration over one kind of object list: the address of the link
// word it stands on (the word that holds the next object to visit) and the
// next record of its chain. Unlinking an object moves every record standing
// on one of the object's link words to its neighbour's word, or to the
// list's head or tail word, so that an object may leave a list while the
// list is being walked. Main thread.
struct SListIter
{
    CLo **m_pploWord = nullptr;
    SListIter *m_pNext = nullptr;
};

// The operations of the intrusive object lists, over one link kind.
template <SLoLink CLo::*pmlink> struct LoList
{
    // The running iterations of this link kind: those walking forwards stand
    // on next words, those walking backwards on previous words.
    static inline SListIter *s_piterNext = nullptr;
    static inline SListIter *s_piterPrev = nullptr;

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
        for (SListIter *piter = s_piterNext; piter; piter = piter->m_pNext) {
            if (piter->m_pploWord == &link.m_ploNext)
                piter->m_pploWord = pploNextWordBefore;
        }
        for (SListIter *piter = s_piterPrev; piter; piter = piter->m_pNext) {
            if (piter->m_pploWord == &link.m_ploPrev)
                piter->m_pploWord = pploPrevWordAfter;
        }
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
        explicit CIter(SLoList *plist)
        {
            m_iter.m_pploWord = &plist->m_ploFirst;
            m_iter.m_pNext = s_piterNext;
            s_piterNext = &m_iter;
        }
        CIter(const CIter &) = delete;
        CIter &operator=(const CIter &) = delete;
        ~CIter()
        {
            for (SListIter **ppiter = &s_piterNext; *ppiter; ppiter = &(*ppiter)->m_pNext) {
                if (*ppiter == &m_iter) {
                    *ppiter = m_iter.m_pNext;
                    break;
                }
            }
        }
        // The next object, or null at the end.
        CLo *PNext()
        {
            CLo *plo = *m_iter.m_pploWord;
            if (plo)
                m_iter.m_pploWord = &(plo->*pmlink).m_ploNext;
            return plo;
        }

    private:
        SListIter m_iter;
    };
};

using LoSiblings = LoList<&CLo::m_linkSibling>;
using LoTypeList = LoList<&CLo::m_linkType>;
using LoNameList = LoList<&CLo::m_linkName>;
using LoNameOwnerList = LoList<&CLo::m_linkNameOwner>;
using LoGroupList = LoList<&CLo::m_linkGroup>;
