#include "ne/aijob/standoff.h"

CStandoffHelper g_standoffhelper;

CStandoffHelper *PStandoffHelper()
{
    return &g_standoffhelper;
}

void CStandoffHelper::UpdateBuilders()
{
    // No stage can be built yet, so no builder is registered.
}

void CStandoffHelper::End()
{
    // No standoff can start yet: there is no camera, candidate or stage to let go.
    ++m_cEnd;
}
