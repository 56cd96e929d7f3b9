#include "ne/gfx/d3derror.h"

#include "extern/qvapp/Src/qvlog.h"

void ReportD3DFailure(const char *pszCall, int32_t hr)
{
    qv::LogChannel(kszChannelD3D, "%s failed with HRESULT %u (0x%08x)", pszCall, uint32_t(hr), uint32_t(hr));
}
