#include "ne/coop/snapobject.h"

#include "ne/coop/netsession.h"
#include "ne/coop/snapauthority.h"
#include "ne/core/bitstream.h"

namespace {

constexpr int kidMsgSnapReq = 36;
constexpr uint32_t kgrfSnapMessage = 2;
constexpr uint8_t kidMachineUnknown = 255;

} // namespace

CSnapObject::~CSnapObject()
{
    if (m_phandleAuthority)
        m_phandleAuthority->referrers.Remove(&m_phandleAuthority);
    PNetSession()->RemovePendingAuthority(m_id);
}

CSnapshotAuthorityThunk *CSnapObject::RequestAuthority(CSnapshotAuthorityListener *plistener)
{
    CSnapshotAuthorityThunk *phandle = m_phandleAuthority;
    if (phandle) {
        CSnapshotAuthorityThunk::AddRef(phandle);
    } else {
        CNetSession *psession = PNetSession();
        int32_t state = kstateAuthorityPending;
        if (m_idMachineOwner == psession->m_idMachineLocal)
            state = kstateAuthorityGranted;
        else if (m_grf & kfSnapObjReelecting)
            state = kstateAuthorityRefused;
        phandle = new CSnapshotAuthorityThunk(int32_t(m_id), state);
        CSnapshotAuthorityThunk::AddRef(phandle);
        m_phandleAuthority = phandle;
        phandle->referrers.Add(&m_phandleAuthority);
        if (state == kstateAuthorityPending) {
            psession->AddPendingAuthority(m_id);
            SendSnapReq();
        }
    }
    if (plistener)
        CSnapshotAuthorityListener::Attach(phandle, plistener);
    return phandle;
}

void CSnapObject::SendSnapReq() const
{
    CNetSession *psession = PNetSession();
    if (m_idMachineOwner == kidMachineUnknown || m_idMachineOwner == psession->m_idMachineLocal)
        return;
    SNetEventOut msg = {kidMsgSnapReq, kgrfSnapMessage, m_idMachineOwner, false, 0, {}};
    CBitWriter writer(msg.m_aw, 1);
    writer.WriteBits(m_id, 32);
    writer.AlignToWord();
    msg.m_cbit = writer.m_cbitTotal;
    psession->QueueEventToPeer(msg);
}
