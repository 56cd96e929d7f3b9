#include "ne/online/trophymgr.h"

#include "ne/core/identity.h"

namespace {

// Build kinds that ship without trophies: Focus, Demo, Sampler, Preview, Kiosk, Beta and
// Moderator.
bool FBuildKindHasNoTrophies(int buildk)
{
    switch (buildk) {
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
    case 8:
    case 11:
        return true;
    default:
        return false;
    }
}

} // namespace

CTrophyManager *PTrophyManager()
{
    static CTrophyManager s_trophymgr;
    return &s_trophymgr;
}

void CTrophyManager::Start()
{
    m_readyState = 0;
    if (FBuildKindHasNoTrophies(g_gametextlanguage.m_edition))
        m_fDisabled = true;
    // The reporting worker only ever sends to the console maker's quorl service, which needs
    // the SDK; without it the worker would never have work, so none is started.
}

void CTrophyManager::QueueReadyMarker()
{
    if (!m_fDisabled)
        m_aryRequest.Append({0, 0});
}
