#include "ne/object/carrier.h"
#include "ne/object/so.h"
#include "ne/script/basic.h"

void CSo::SetCarrier(CCarrier *pcarrier)
{
    DropObjectRef(&m_carrier);
    TakeObjectRef(&m_carrier, pcarrier);
}

CCarrier *CSo::PCarrier() const
{
    return static_cast<CCarrier *>(m_carrier);
}

bool CSo::FIsCarryable() const
{
    if (uint32_t(m_carryKind) > 1 || !FAdded())
        return false;
    if (FIsSo(m_pParent)) {
        if (const CCarrier *pcarrierHost = static_cast<const CSo *>(m_pParent)->PCarrier())
            return pcarrierHost->m_fBusy == 0;
    }
    return true;
}

bool CSo::FCanCarry(CLo *plo) const
{
    int isocket = -1;
    int ientry = -1;
    const CCarrier *pcarrier = PCarrier();
    return pcarrier && pcarrier->FFindSocketFor(plo, &isocket, &ientry);
}

bool CSo::TryCarry(CLo *plo)
{
    CCarrier *pcarrier = PCarrier();
    return pcarrier && pcarrier->TryCarry(plo);
}

void CSo::DropCarry(CLo *plo)
{
    if (CCarrier *pcarrier = PCarrier())
        pcarrier->Drop(plo);
}

int32_t CSo::GetCarryScore(const CLo *plo) const
{
    const CCarrier *pcarrier = PCarrier();
    return pcarrier && pcarrier->FIsCarrying(plo) ? 1 : 0;
}

bool CSo::FCarriesAnything() const
{
    const CCarrier *pcarrier = PCarrier();
    if (!pcarrier)
        return false;
    for (int i = 0; i < pcarrier->m_cSocket; ++i) {
        if (pcarrier->PCarried(i))
            return true;
    }
    return false;
}
