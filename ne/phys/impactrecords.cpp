#include "ne/phys/impactrecords.h"


#include <cstring>

CImpactRecordManager::CImpactRecordManager()
    : m_slotheap(MEMK_Phys, 32, 16, CSlotHeap::s_cBlockUnbounded, "ImpactRecords", 0, 16, s_cbRecord)
{
}

void *CImpactRecordManager::PvAddRecord()
{
    void *pv = m_slotheap.PvAlloc();
    if (!pv)
        return nullptr;
    std::memset(pv, 0, s_cbRecord);
    m_apvRecord.Append(pv);
    return pv;
}

void CImpactRecordManager::Clear()
{
    for (void *pv : m_apvRecord)
        m_slotheap.Free(pv);
    m_apvRecord.m_c = 0;
}
