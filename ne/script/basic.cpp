#include "ne/script/basic.h"

#include "ne/reflect/classrec.h"

extern const uint32_t g_cbCBasic = sizeof(CBasic);

CBasic::~CBasic()
{
    liveTag = 0;
    referrers.DetachReferrers(this);
}

void SetTrackedRef(CBasic **ppbasic, CBasic *pbasic)
{
    if (*ppbasic == pbasic)
        return;
    if (*ppbasic)
        (*ppbasic)->referrers.Remove(ppbasic);
    *ppbasic = pbasic;
    if (pbasic)
        pbasic->referrers.Add(ppbasic);
}

const SClassRecord *CBasic::PDescriptor() const
{
    return &g_aclassrec[kcidBasic];
}

void DeleteVirtualObject(void *pv)
{
    delete static_cast<CBasic *>(pv);
}

void TakeObjectRef(CBasic **ppbasic, CBasic *pbasic)
{
    *ppbasic = pbasic;
    if (!pbasic)
        return;
    if (pbasic->FWeakRefs())
        pbasic->referrers.Add(ppbasic);
    else
        ++pbasic->refcount;
}

void DropObjectRef(CBasic **ppbasic)
{
    CBasic *pbasic = *ppbasic;
    *ppbasic = nullptr;
    if (!pbasic)
        return;
    if (pbasic->FWeakRefs())
        pbasic->referrers.Remove(ppbasic);
    else if (--pbasic->refcount == 0)
        DeleteVirtualObject(pbasic);
}
