#include "ne/online/cpwebmgr.h"

CCpWebMgr *PCpWebMgr()
{
    static CCpWebMgr s_cpwebmgr;
    return &s_cpwebmgr;
}

void CCpWebMgr::Update()
{
    // Nothing is authorized or polled while the player's account on the console maker's
    // network is unknown, which it stays without the SDK.
}
