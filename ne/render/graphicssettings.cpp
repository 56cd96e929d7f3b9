#include "ne/render/graphicssettings.h"

#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "extern/qvapp/Src/qvservices.h"

#include <cstdint>

CGraphicsSettings g_graphicssettings;

bool CGraphicsSettings::FIsFrameGenMode1() const
{
    qv::IQvApp *papp = qv::GetApp();
    const qv::SQvGraphicsConfig *pconfig = papp ? papp->PGraphicsConfig() : nullptr;
    return pconfig && pconfig->FrameGen == qv::kFrameGenFsr;
}
