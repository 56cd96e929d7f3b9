#include "ne/damage/damagearbiter.h"
#include "ne/damage/damagequeue.h"
#include "ne/damage/damagerec.h"

void CDamageRec::Resolve(CDamageQueue &queue)
{
    SDamageInfo &info = m_info;
    CLo *ploTarget = info.PTarget();
    if (!ploTarget || !ploTarget->FAdded())
        return;
    if (((info.m_flags & FDI_Source) && !info.PSource()) || ((info.m_flags & FDI_Owner) && !info.POwner()))
        return;
    if (info.m_dmgts != -1) {
        if (queue.FHit(ploTarget, info.m_dmgts))
            return;
        queue.HitFindOrAdd(ploTarget, info.m_dmgts);
    }
    info.m_state = 3;
    // Without a result there is nothing to resolve into: the hit is spent all the same.
    CDamageResult *presult = CDamageResult::PNew(info);
    if (!presult)
        return;
    if (const CDamageArbiter *parbiter = CDamageArbiter::P())
        parbiter->ResolveResult(*this, presult);
    presult->state = 1;
    if (CLo *ploSource = info.PSource())
        ploSource->OnAdjustDamageResult(this, presult);
    if (CLo *ploDelegate = info.PDelegate())
        ploDelegate->OnDelegateAdjustDamageResult(this, presult);
    if (presult->grf & kgrfDamageResultToApply) {
        presult->state = 2;
        if (CLo *ploSource = info.PSource())
            ploSource->OnFinalizeDamageResult(this, presult);
        if (CLo *ploDelegate = info.PDelegate())
            ploDelegate->OnDelegateFinalizeDamageResult(this, presult);
        CDamageResult::Dispatch(presult);
    }
    presult->Release();
}

CDamageResult *CDamageRec::PredictResult()
{
    SDamageInfo &info = m_info;
    info.ahashTag.push_back(khashDamageTagPrediction);
    if (CLo *ploSource = info.PSource())
        ploSource->OnAdjustDamageRecord(this);
    if (CLo *ploDelegate = info.PDelegate())
        ploDelegate->OnDelegateAdjustDamageRecord(this);
    if (FCancelled())
        return nullptr;
    CDamageResult *presult = CDamageResult::PNew(info);
    if (!presult)
        return nullptr;
    if (const CDamageArbiter *parbiter = CDamageArbiter::P())
        parbiter->ResolveResult(*this, presult);
    if (CLo *ploSource = info.PSource())
        ploSource->OnAdjustDamageResult(this, presult);
    if (CLo *ploDelegate = info.PDelegate())
        ploDelegate->OnDelegateAdjustDamageResult(this, presult);
    return presult;
}
