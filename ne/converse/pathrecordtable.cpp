#include "ne/converse/pathrecordtable.h"

CPathRecordTable g_pathrecordtable;

bool CPathRecordTable::FHoldsPath(const STaskPath &path) const
{
    for (const STaskPath &pathHave : m_arypath) {
        if (pathHave == path)
            return true;
    }
    return false;
}

void CPathRecordTable::Rebuild(const STaskGraphImage *pimage)
{
    m_pimage = pimage;
}
