#include "ne/online/cpwebmgr.h"

#include "ne/core/staticlock.h"

namespace {

CStaticLock s_lockCpWeb;

} // namespace

CCpWebMgr g_cpwebmgr;

CCpWebMgr *PCpWebMgr()
{
    return &g_cpwebmgr;
}

CStaticLock *PCpWebLock()
{
    return &s_lockCpWeb;
}

void CCpWebMgr::Update()
{
    // Nothing is authorized or polled while the player's account on the console maker's
    // network is unknown, which it stays without the SDK.
}
