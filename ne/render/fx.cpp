#include "ne/render/fx.h"

#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"

extern const uint32_t g_cbCFx = sizeof(CFx);

void *PvCreateCFx(void *)
{
    return PvCreateFx<CFx>();
}

void DestroyCFx(void *pv)
{
    DeleteFxObject(pv);
}

const SClassRecord *CFx::PDescriptor() const
{
    return &g_aclassrec[kcidFx];
}

int32_t CFx::ClassId() const
{
    return kcidFx;
}

void DeleteFxObject(void *pv)
{
    delete static_cast<CFx *>(pv);
}
