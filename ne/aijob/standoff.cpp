#include "ne/aijob/standoff.h"

CStandoffHelper *PStandoffHelper()
{
    static CStandoffHelper s_standoffhelper;
    return &s_standoffhelper;
}

void CStandoffHelper::UpdateBuilders()
{
    // No stage can be built yet, so no builder is registered.
}
