#include "ne/object/carriersnapcomp.h"

#include "ne/coop/netobjref.h"
#include "ne/coop/netsession.h"
#include "ne/coop/snapobject.h"
#include "ne/core/bitstream.h"
#include "ne/object/carrier.h"

#include <vector>

CCarrierSnapshotComp::CCarrierSnapshotComp(CSnapObject *psnapobj)
    : CSnapshotComp(psnapobj, kcomptypeCarrier, 2, 0), m_handles(this, s_cCarriedMax)
{
}

CCarrier *CCarrierSnapshotComp::PCarrier() const
{
    CLo *plo = m_psnapobj ? m_psnapobj->m_pGameObject : nullptr;
    return plo && plo->ClassId() == kcidCarrier ? static_cast<CCarrier *>(plo) : nullptr;
}

CLo *CCarrierSnapshotComp::POwner()
{
    return PCarrier();
}

void CCarrierSnapshotComp::Capture()
{
    const CCarrier *pcarrier = PCarrier();
    if (!pcarrier)
        return;
    std::vector<int32_t> aid;
    for (int i = 0; i < pcarrier->m_cSocket; ++i) {
        if (const CLo *plo = pcarrier->PCarried(i))
            aid.push_back(int32_t(NetIdOf(plo)));
    }
    SAryHeader<int32_t> ary{};
    ary.m_pv = aid.data();
    ary.m_c = int(aid.size());
    m_handles.AssignIds(ary);
    m_fBusy = pcarrier->m_fBusy;
    MarkDirty(kfCarrierSnapCarried);
}

void CCarrierSnapshotComp::Write(CBitWriter &writer, const SDirtyBlock &block)
{
    if (!(block.GetBits() & kfCarrierSnapCarried))
        return;
    writer.WriteHandleList(m_handles);
    writer.WriteBits(m_fBusy ? 1u : 0u, 1);
}

void CCarrierSnapshotComp::Read(CBitReader &reader, const SDirtyBlock &block)
{
    if (!(block.GetBits() & kfCarrierSnapCarried))
        return;
    m_handles.ReadFrom(reader);
    const uint32_t fBusy = reader.ReadBits(1);
    if (reader.FBad())
        return;
    m_fBusy = fBusy != 0 ? 1 : 0;
    m_grfChanged |= kfCarrierSnapCarried;
}

void CCarrierSnapshotComp::Apply()
{
    const uint32_t grf = m_grfChanged;
    m_grfChanged = 0;
    if (!(grf & kfCarrierSnapCarried))
        return;
    m_handles.Refresh(); // carries through OnHandlesResolved
    m_handles.Clear();
    if (CCarrier *pcarrier = PCarrier())
        pcarrier->SetBusy(m_fBusy != 0);
}

void CCarrierSnapshotComp::OnHandlesResolved(CHandleList *, const SAryHeader<CLo *> &aryObj)
{
    CCarrier *pcarrier = PCarrier();
    if (!pcarrier)
        return;
    auto fListed = [&aryObj](const CLo *plo) {
        for (int i = 0; i < aryObj.C(); ++i) {
            if (aryObj[i] == plo)
                return true;
        }
        return false;
    };
    for (int i = 0; i < pcarrier->m_cSocket; ++i) {
        CLo *plo = pcarrier->PCarried(i);
        if (plo && !fListed(plo))
            pcarrier->Drop(plo);
    }
    for (int i = 0; i < aryObj.C(); ++i) {
        if (aryObj[i] && !pcarrier->FIsCarrying(aryObj[i]))
            pcarrier->TryCarry(aryObj[i]);
    }
}

CCarrierSnapshotComp *PCarrierSnapshotCompOwned(CCarrier *pcarrier)
{
    if (!pcarrier || !pcarrier->m_psnapobj || pcarrier->m_psnapobj->m_idMachineOwner != PNetSession()->m_idMachineLocal)
        return nullptr;
    return static_cast<CCarrierSnapshotComp *>(pcarrier->m_psnapobj->PComp(kcomptypeCarrier));
}
