#include "ne/object/rangedrejectvolume.h"

#include "ne/script/basic.h"

extern const uint32_t g_cbCRangedCombatRejectVolume = sizeof(CRangedCombatRejectVolume);

void *PvCreateCRangedCombatRejectVolume(void *pvArena)
{
    return PvCreateBasic<CRangedCombatRejectVolume>(pvArena);
}
void DestroyCRangedCombatRejectVolume(void *pv)
{
    DeleteVirtualObject(pv);
}

SRangedRejectMonitor g_rangedrejectmonitor;

void CRangedCombatRejectVolume::OnAdd()
{
    CVolume::OnAdd();
    m_iMonitor = int32_t(g_rangedrejectmonitor.m_apvolume.size());
    g_rangedrejectmonitor.m_apvolume.push_back(this);
}

void CRangedCombatRejectVolume::OnRemove()
{
    std::vector<CRangedCombatRejectVolume *> &apvolume = g_rangedrejectmonitor.m_apvolume;
    if (m_iMonitor >= 0 && size_t(m_iMonitor) < apvolume.size() && apvolume[size_t(m_iMonitor)] == this) {
        CRangedCombatRejectVolume *pvolumeLast = apvolume.back();
        apvolume[size_t(m_iMonitor)] = pvolumeLast;
        pvolumeLast->m_iMonitor = m_iMonitor;
        apvolume.pop_back();
    }
    m_iMonitor = -1;
    // A removed volume cannot stay the one the shot enters.
    if (g_rangedrejectmonitor.m_pvolumeRecorded == this)
        g_rangedrejectmonitor.m_pvolumeRecorded = nullptr;
    CVolume::OnRemove();
}

bool CRangedCombatRejectVolume::FListedVolumeContains(const SVec4 &pos)
{
    for (const CRangedCombatRejectVolume *pvolume : g_rangedrejectmonitor.m_apvolume) {
        if (pvolume->FContainsPoint(pos))
            return true;
    }
    return false;
}

void CRangedCombatRejectVolume::ReleaseRecord()
{
    DropObjectRef(&g_rangedrejectmonitor.m_pthunk);
    g_rangedrejectmonitor.m_pvolumeRecorded = nullptr;
    g_rangedrejectmonitor.m_tickLastConvo = -14400;
}
