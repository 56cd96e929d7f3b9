#include "ne/aijob/jobplanmgr.h"

#include "ne/core/memk.h"

CJobPlanManager g_jobplanmanager;

CJobPlanManager::CJobPlanManager()
{
    m_aryprole.m_memk = MEMK_Ai;
}

void CJobPlanManager::ClearRequests()
{
    // No encounter asks for roles yet, so there is no request to drop.
    ++m_cClearRequests;
}

void CJobPlanManager::AddRole(CBasic *prole)
{
    if (prole && !FHasRole(prole))
        m_aryprole.Append(prole);
}

void CJobPlanManager::RemoveRole(const CBasic *prole)
{
    // The planner keeps no order among its roles; empty entries left by dead roles go as well.
    for (int i = m_aryprole.C() - 1; i >= 0; --i) {
        if (m_aryprole[i] == prole || !m_aryprole[i])
            m_aryprole.RemoveRangeUnordered(i, 1);
    }
}

bool CJobPlanManager::FHasRole(const CBasic *prole) const
{
    for (int i = 0; i < m_aryprole.C(); ++i) {
        if (m_aryprole[i] == prole)
            return true;
    }
    return false;
}
