#include "ne/render/commandcontext.h"

#include <new>

void CCommandContext::Record(gpucmdk kind, const void *pv0, const void *pv1, const void *pv2)
{
    SGpuCommand cmd = {};
    cmd.kind = kind;
    cmd.apv[0] = pv0;
    cmd.apv[1] = pv1;
    cmd.apv[2] = pv2;
    m_acmd.push_back(static_cast<SGpuCommand &&>(cmd));
}

void InitEngineCommandContext(void *pvStorage)
{
    new (pvStorage) CCommandContext;
}

int LookupFxSlotKind(uint8_t stage)
{
    static constexpr uint8_t s_astagek[8] = {2, 6, 4, 1, 5, 2, 4, 3};
    return stage < 8 ? s_astagek[stage] : 0;
}
