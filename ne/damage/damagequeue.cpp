#include "ne/damage/damagequeue.h"

#include "ne/core/allocstack.h"
#include "ne/core/scratchary.h"
#include "ne/damage/damagearbiter.h"
#include "ne/damage/damagerec.h"
#include "ne/object/lo.h"

CDamageQueue::CDamageQueue() : m_aryHit(MEMK_Object), m_aryRec(MEMK_Object), m_aryForget(MEMK_Object) {}

namespace {

// The record may go on to the queue: it names a target and only damage tags the arbiter
// supports.
bool FRecordValid(const CDamageArbiter &arbiter, const SDamageInfo &info)
{
    if (!(info.m_flags & FDI_Target))
        return false;
    if (arbiter.m_arySupportedDamageTag.empty())
        return info.ahashTag.empty();
    return arbiter.FTagsSupported(info.ahashTag);
}

} // namespace

void CDamageQueue::RecordAdd(bool fImmediate, CDamageRec *prec)
{
    if (!prec)
        return;
    SDamageInfo &info = prec->m_info;
    info.m_state = 1;
    if (CLo *ploSource = info.PSource())
        ploSource->OnAdjustDamageRecord(prec);
    if (CLo *ploDelegate = info.PDelegate())
        ploDelegate->OnDelegateAdjustDamageRecord(prec);
    if (prec->FCancelled())
        return;

    if (!fImmediate && info.m_dmgts != -1) {
        // Two records of one attack on one target: the source decides which one stays.
        for (int i = 0; i < m_aryRec.C();) {
            CDamageRec *precQueued = m_aryRec[i];
            if (precQueued->m_info.PTarget() != info.PTarget() || precQueued->m_info.m_dmgts != info.m_dmgts) {
                ++i;
                continue;
            }
            CLo *ploSource = info.PSource();
            if (!ploSource) {
                prec->Cancel();
                return;
            }
            ploSource->CancelDamageRecord(precQueued, prec);
            if (precQueued->FCancelled()) {
                m_aryRec.RemoveAt(i);
                precQueued->Release();
            } else {
                ++i;
            }
            if (prec->FCancelled())
                return;
        }
    }

    const CDamageArbiter *parbiter = CDamageArbiter::P();
    if (!parbiter || !FRecordValid(*parbiter, info))
        return;
    if (fImmediate) {
        prec->Resolve(*this);
        return;
    }
    info.m_state = 2;
    prec->AddRef();
    m_aryRec.AppendPtr(prec);
}

void CDamageQueue::RecordAddUnlessHit(bool fImmediate, CDamageRec *prec)
{
    if (!prec || (prec->m_info.m_dmgts != -1 && FHit(prec->m_info.PTarget(), prec->m_info.m_dmgts)))
        return;
    RecordAdd(fImmediate, prec);
}

void CDamageQueue::Update()
{
    CAllocStackFrame frame;
    while (!m_aryRec.FEmpty()) {
        // Resolution may submit further records (a result that damages another object): they
        // wait for the next round of this update.
        CScratchAry<CDamageRec *> aprec(m_aryRec.C());
        for (int i = 0; i < m_aryRec.C(); ++i)
            aprec.Append(m_aryRec[i]); // takes over the queue's reference
        m_aryRec.Free();
        for (int i = 0; i < aprec.C(); ++i) {
            if (!aprec[i]->FCancelled())
                aprec[i]->Resolve(*this);
        }
        for (int i = 0; i < aprec.C(); ++i)
            aprec[i]->Release();
    }
    for (int i = 0; i < m_aryForget.C(); ++i)
        HitRemove(nullptr, m_aryForget[i]);
    m_aryForget.Free();
}

CDamageQueue::SHit *CDamageQueue::HitFindOrAdd(CLo *plo, int32_t dmgts)
{
    for (int i = 0; i < m_aryHit.C(); ++i) {
        if (m_aryHit[i].plo == plo && m_aryHit[i].dmgts == dmgts)
            return &m_aryHit[i];
    }
    return &m_aryHit.Append({plo, dmgts});
}

void CDamageQueue::HitRemove(const CLo *plo, int32_t dmgts)
{
    for (int i = m_aryHit.C() - 1; i >= 0; --i) {
        if ((!plo || m_aryHit[i].plo == plo) && (dmgts == -1 || m_aryHit[i].dmgts == dmgts))
            m_aryHit.RemoveAt(i);
    }
    if (dmgts == -1)
        return;
    for (int i = 0; i < m_aryRec.C(); ++i) {
        if (m_aryRec[i]->m_info.m_dmgts == dmgts) {
            m_aryForget.AppendInt(dmgts);
            return;
        }
    }
}

bool CDamageQueue::FHit(const CLo *plo, int32_t dmgts) const
{
    for (int i = 0; i < m_aryHit.C(); ++i) {
        if (m_aryHit[i].plo == plo && m_aryHit[i].dmgts == dmgts)
            return true;
    }
    return false;
}

void CDamageQueue::Clear()
{
    CAry<CDamageRec *> aprec(MEMK_Object);
    aprec.Swap(m_aryRec);
    for (int i = 0; i < aprec.C(); ++i)
        aprec[i]->Release();
}
