#include "ne/phys/impactrecords.h"

#include "ne/core/frameclock.h"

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

void CShockwaveManager::Add(int32_t tickDue, PfnApply pfnApply, void *pvArg)
{
    m_ashock.Append({tickDue, pfnApply, pvArg});
}

void CShockwaveManager::Update()
{
    const int32_t tickNow = g_frameclock.m_aclk[CLOCKK_Game].m_tick;
    int iKeep = 0;
    // An apply may add shockwaves: the count is read again each time.
    for (int i = 0; i < m_ashock.C(); ++i) {
        const SShockwave shock = m_ashock[i];
        if (shock.tickDue - tickNow > 0) {
            m_ashock[iKeep++] = shock;
            continue;
        }
        if (shock.pfnApply)
            shock.pfnApply(shock.pvArg);
    }
    m_ashock.m_c = iKeep;
}
