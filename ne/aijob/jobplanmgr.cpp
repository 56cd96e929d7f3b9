#include "ne/aijob/jobplanmgr.h"

CJobPlanManager g_jobplanmanager;

void CJobPlanManager::ClearRequests()
{
    // No encounter asks for roles yet, so there is no request to drop.
    ++m_cClearRequests;
}
