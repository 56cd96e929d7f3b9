#include "ne/world/warprequest.h"

#include "ne/world/worldmgr.h"

CWarpRequest::CWarpRequest(const SWarpParams &params, const SWarpOptions &options)
    : m_params(params), m_grf(options.grf), m_grf2(options.grf2), m_activity(options.activity)
{
    m_priority = 0;
    m_pfnCallback = options.pfnCallback;
    m_arg = options.arg;
    m_bCallback = options.bCallback;
    SetObjectLink(options.pbasicLink);
    // The request's own copy never asks to be let in again.
    m_params.iReload = -1;
}

bool CWorldManager::RequestWarp(const SWarpParams &params, const SWarpOptions &options)
{
    if (!m_apwproc.FEmpty() && params.iReload == -1 && !(options.grf & kgrfWarpQueue))
        return false;
    CWarpRequest *preq = new CWarpRequest(params, options);
    if (options.grf & kgrfWarpQueue) {
        m_apwproc.AppendPtr(preq);
        return true;
    }
    return FCanStartProcess(preq);
}
