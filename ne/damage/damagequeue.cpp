#include "ne/damage/damagequeue.h"

#include "ne/damage/damagerec.h"

void CDamageQueue::RecordAdd(bool, CDamageRec *prec)
{
    // Resolution into results is not built yet: an immediate record waits like the others.
    if (!prec || prec->FCancelled())
        return;
    prec->AddRef();
    prec->m_info.m_state = 2;
    m_aprecPending.push_back(prec);
}

bool CDamageQueue::FHit(const CLo *ploTarget, int32_t dmgts) const
{
    for (const SHit &hit : m_ahit) {
        if (hit.ploTarget == ploTarget && hit.dmgts == dmgts)
            return true;
    }
    return false;
}

void CDamageQueue::Clear()
{
    std::vector<CDamageRec *> aprec;
    aprec.swap(m_aprecPending);
    for (CDamageRec *prec : aprec)
        prec->Release();
    m_ahit.clear();
}
