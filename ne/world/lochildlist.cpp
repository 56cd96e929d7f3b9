#include "ne/world/lochildlist.h"

#include "ne/object/lolist.h"

void CLoChildList::Append(SLoList *plist, CLo *plo)
{
    InsertAfter(plist, plo, plist->m_ploLast);
}

void CLoChildList::InsertAfter(SLoList *plist, CLo *plo, CLo *ploAfter)
{
    ++plo->refcount;
    LoSiblings::InsertAfter(plist, plo, ploAfter);
}

void CLoChildList::Unlink(SLoList *plist, CLo *plo)
{
    LoSiblings::Remove(plist, plo);
}

void CLoChildList::Remove(SLoList *plist, CLo *plo)
{
    Unlink(plist, plo);
    ReleaseCounted(plo);
}

void CLoChildList::Clear(SLoList *plist)
{
    while (CLo *plo = plist->m_ploFirst)
        Unlink(plist, plo);
}
