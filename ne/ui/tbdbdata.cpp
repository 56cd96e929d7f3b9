#include "ne/ui/tbdbdata.h"

#include "ne/reflect/classfactory.h"

namespace {

constexpr int32_t kcidTbdbData = 702;

} // namespace

CPtrArray<STbdbData> g_apTbdbData;

void STbdbData::OnLoad(STbdbData *ptbdb)
{
    if (ptbdb)
        g_apTbdbData.AppendPtr(ptbdb);
}

void STbdbData::OnUnload(STbdbData *ptbdb)
{
    for (int i = 0; i < g_apTbdbData.C(); ++i) {
        if (g_apTbdbData[i] != ptbdb)
            continue;
        g_apTbdbData.RemoveAt(i);
        return;
    }
}

int CompareTextId(uint64_t idA, uint64_t idB)
{
    int64_t a = int64_t(idA);
    int64_t b = int64_t(idB);
    return a < b ? -1 : (a > b ? 1 : 0);
}

namespace {

const STextEntry *PFindInBlock(const STbdbData &tbdb, uint64_t id)
{
    int iLo = 0;
    int iHi = tbdb.m_atext ? tbdb.m_ctext : 0;
    while (iLo < iHi) {
        int iMid = iLo + (iHi - iLo) / 2;
        int cmp = CompareTextId(tbdb.m_atext[iMid].m_id, id);
        if (cmp == 0)
            return &tbdb.m_atext[iMid];
        if (cmp < 0)
            iLo = iMid + 1;
        else
            iHi = iMid;
    }
    return nullptr;
}

} // namespace

const STextEntry *PFindTextEntry(uint64_t id)
{
    if (id == kTextIdNone)
        return nullptr;
    for (const STbdbData *ptbdb : g_apTbdbData) {
        if (const STextEntry *pentry = PFindInBlock(*ptbdb, id))
            return pentry;
    }
    return nullptr;
}

QM_DEFINE_DATA_FACTORY(STbdbData, kcidTbdbData)
