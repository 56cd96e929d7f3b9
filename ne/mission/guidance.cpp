#include "ne/mission/guidance.h"

#include "ne/mission/taskgraphmgr.h"

#include <cfloat>

SGuidanceState g_guidance;

int32_t DisplayedGuidanceDistance(float distCm, int32_t distShown)
{
    if (!(distCm >= 0.0f) || distCm >= FLT_MAX)
        return INT_MAX;
    const double m = double(distCm) * 0.01;
    if (m >= double(INT_MAX))
        return INT_MAX;
    const int32_t j = int32_t(m);
    if (distShown != INT_MAX) {
        int32_t lo, hi;
        if (distShown == 1000) {
            lo = 990;
            hi = 1100;
        } else if (distShown < 10) {
            lo = -1;
            hi = 10;
        } else if (distShown == 10) {
            lo = 5;
            hi = 20;
        } else if (distShown < 1000) {
            lo = distShown - 10;
            hi = distShown + 10;
        } else {
            lo = distShown - 100;
            hi = distShown + 100;
        }
        if (j > lo && j < hi)
            return distShown;
    }
    if (j < 10)
        return 0;
    if (j < 1000)
        return (j + 5) / 10 * 10;
    return int32_t((int64_t(j) + 50) / 100 * 100);
}

void UpdateGuidance(bool)
{
    g_guidance.m_pnodeSeen = PTaskGraphMgr()->m_pnodeTracked;
    ++g_guidance.m_cUpdate;
    // No target can be chosen until waypoints and hero destinations exist: nothing is shown.
    g_guidance.m_distDisplayed = DisplayedGuidanceDistance(FLT_MAX, g_guidance.m_distDisplayed);
}
