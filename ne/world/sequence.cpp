#include "ne/world/sequence.h"

#include "ne/script/basic.h"

extern const uint32_t g_cbCSequence = sizeof(CSequence);

void *PvCreateCSequence(void *pvArena)
{
    return PvCreateBasic<CSequence>(pvArena);
}
void DestroyCSequence(void *pv)
{
    DeleteVirtualObject(pv);
}
