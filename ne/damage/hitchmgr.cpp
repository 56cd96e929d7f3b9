#include "ne/damage/hitchmgr.h"

#include "ne/core/frameclock.h"

void CHitchManager::ExpireUpdate() {}

float CHitchManager::GlobalScaleGet()
{
    return 1.0f;
}

void CHitchManager::ClearAll() {}

namespace {

// The frame clock sits below this area, so the manager hands it its entries before main;
// the clock is constant-initialised and therefore ready for this.
const bool s_fLinkedToFrameClock = [] {
    CFrameClock::s_links.pfnHitchExpire = &CHitchManager::ExpireUpdate;
    CFrameClock::s_links.pfnHitchGlobalScale = &CHitchManager::GlobalScaleGet;
    CFrameClock::s_links.pfnHitchClearAll = &CHitchManager::ClearAll;
    return true;
}();

} // namespace
