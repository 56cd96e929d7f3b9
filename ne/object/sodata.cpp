#include "ne/object/sodata.h"

#include "ne/reflect/classfactory.h"

extern const uint32_t g_cbSSoData = sizeof(SSoData);

void *PvCreateSSoData(void *)
{
    return PvCreateData<SSoData>(kcidSoData);
}

void DestroySSoData(void *pv)
{
    DestroyData<SSoData>(pv);
}
