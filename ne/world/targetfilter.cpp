#include "ne/world/targetfilter.h"

#include "ne/object/objectreference.h"

bool FPassesTargetFilter(const SObjectReferenceData *pdata, const CLo *plo, const CSpawnable *)
{
    if (!pdata || !plo)
        return false;
    if (pdata->m_cidFilterFirst == -1)
        return true;
    const int64_t cid = plo->ClassId();
    return cid >= pdata->m_cidFilterFirst && cid <= pdata->m_cidFilterLast;
}
