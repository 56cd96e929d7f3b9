#pragma once

// The job-plan manager: the roles that encounters ask the job plans to fill. One global object;
// main thread only.
class CJobPlanManager
{
public:
    // World reset: the requests of the old world are dropped.
    void ClearRequests();

    int m_cClearRequests = 0; // world resets seen
};

extern CJobPlanManager g_jobplanmanager;
