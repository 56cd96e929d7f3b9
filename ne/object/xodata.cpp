#include "ne/object/xodata.h"

#include "ne/reflect/classfactory.h"

extern const uint32_t g_cbSXoData = sizeof(SXoData);

void *PvCreateSXoData(void *)
{
    return PvCreateData<SXoData>(kcidXoData);
}

void DestroySXoData(void *pv)
{
    DestroyData<SXoData>(pv);
}
