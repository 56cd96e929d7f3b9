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
