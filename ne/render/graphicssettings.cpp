#include "ne/render/graphicssettings.h"

#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "extern/qvapp/Src/qvservices.h"
#include "ne/math/vec.h"

#include <cstdint>

CGraphicsSettings g_graphicssettings;

bool CGraphicsSettings::FIsFrameGenMode1() const
{
    qv::IQvApp *papp = qv::GetApp();
    const qv::SQvGraphicsConfig *pconfig = papp ? papp->PGraphicsConfig() : nullptr;
    return pconfig && pconfig->FrameGen == qv::kFrameGenFsr;
}

float QualityDistanceBlend(float a, float b)
{
    if (g_graphicssettings.m_qualityLevel > 1)
        return a;
    const float s = SqrtEst(b);
    const float c = g_graphicssettings.m_lodSwitchDistance;
    const float cNear = 0.9f * c;
    if (s <= cNear)
        return b;
    if (s > c)
        return a;
    return cNear * cNear + (s - cNear) / (0.1f * c) * (a - cNear * cNear);
}
