#pragma once

#include "ne/core/refary.h"

class CBasic;

// The job-plan manager: the roles that encounters ask the job plans to fill, and the roster roles
// the job planner may still place (a roster takes a role off when it decides the slot's fate
// itself). Roles are held weakly, so a role that dies leaves an empty entry. One global object;
// main thread only.
class CJobPlanManager
{
public:
    CJobPlanManager();

    // World reset: the requests of the old world are dropped.
    void ClearRequests();

    // Puts the role on the list once.
    void AddRole(CBasic *prole);
    // Takes the role off the list; nothing when it is not on it.
    void RemoveRole(const CBasic *prole);
    bool FHasRole(const CBasic *prole) const;

    CRefAry<CBasic> m_aryprole;
    int m_cClearRequests = 0; // world resets seen
};

extern CJobPlanManager g_jobplanmanager;
