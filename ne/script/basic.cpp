#include "ne/script/basic.h"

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
