#include "ne/world/loary.h"

#include "ne/reflect/classrec.h"
#include "ne/script/splicelist.h"

CLoAry::~CLoAry()
{
    SetElementList(nullptr);
}

void CLoAry::SetElementList(CSpliceList *plist)
{
    if (plist)
        plist->Retain();
    if (m_plistElements)
        m_plistElements->Release();
    m_plistElements = plist;
}

CSpliceList *PLoAryList(const CLo *plo)
{
    if (!plo || !FClassIdIsA(plo->ClassId(), kcidLoAry))
        return nullptr;
    return static_cast<const CLoAry *>(plo)->m_plistElements;
}
