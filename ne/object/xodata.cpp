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

extern const uint32_t g_cbSXoSolveData = sizeof(SXoSolveData);

void *PvCreateSXoSolveData(void *)
{
    return PvCreateData<SXoSolveData>(kcidXoSolveData);
}

void DestroySXoSolveData(void *pv)
{
    DestroyData<SXoSolveData>(pv);
}
