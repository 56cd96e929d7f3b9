#pragma once

#include "ne/object/lo.h"

// The operations of the intrusive object lists, over one link kind.
template <SLoLink CLo::*pmlink> struct LoList
{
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
        if (link.m_ploPrev)
            (link.m_ploPrev->*pmlink).m_ploNext = link.m_ploNext;
        else
            plist->m_ploFirst = link.m_ploNext;
        if (link.m_ploNext)
            (link.m_ploNext->*pmlink).m_ploPrev = link.m_ploPrev;
        else
            plist->m_ploLast = link.m_ploPrev;
        link = SLoLink{};
    }
    static CLo *PNext(const CLo *plo) { return (plo->*pmlink).m_ploNext; }
};

using LoSiblings = LoList<&CLo::m_linkSibling>;
using LoTypeList = LoList<&CLo::m_linkType>;
using LoNameList = LoList<&CLo::m_linkName>;
using LoNameOwnerList = LoList<&CLo::m_linkNameOwner>;
