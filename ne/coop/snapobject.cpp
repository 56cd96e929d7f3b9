#include "ne/coop/snapobject.h"

#include "ne/coop/netsession.h"
#include "ne/coop/snapauthority.h"
#include "ne/coop/snapshotcomp.h"
#include "ne/core/bitstream.h"
#include "ne/object/lo.h"

namespace {

constexpr int kidMsgSnapReq = 36;
constexpr uint32_t kgrfSnapMessage = 2;
constexpr uint8_t kidMachineUnknown = 255;
constexpr uint8_t kstateSnapUnbound = 0;
constexpr uint8_t kstateSnapLive = 3;

} // namespace

CSnapObject::~CSnapObject()
{
    if (m_state == kstateSnapLive)
        UnbindGameObject();
    if (m_fOwnsComps) {
        for (int i = 0; i < m_ccomp; ++i)
            delete m_apcomp[i];
        m_ccomp = 0;
    }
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

void CSnapObject::BindGameObject(CLo *plo)
{
    UnbindGameObject();
    if (!plo)
        return;
    m_pGameObject = plo;
    plo->referrers.Add(PvWatcherEntry());
    plo->m_psnapobj = this;
    m_state = kstateSnapLive;
}

void CSnapObject::UnbindGameObject()
{
    if (m_state == kstateSnapLive && m_pGameObject) {
        m_pGameObject->referrers.Remove(PvWatcherEntry());
        if (m_pGameObject->m_psnapobj == this)
            m_pGameObject->m_psnapobj = nullptr;
    }
    m_pGameObject = nullptr;
    m_state = kstateSnapUnbound;
}

void CSnapObject::OnTargetGone(void *pvTarget)
{
    (void)pvTarget;
    // The dying object's set drops this entry itself, and its fields are not ours to touch.
    m_pGameObject = nullptr;
    m_state = kstateSnapUnbound;
    CNetSession *psession = PNetSession();
    const bool fDynamic = (m_id >> 28) != kNetNibbleStatic;
    if (m_fOwnsComps && fDynamic && m_idMachineOwner == psession->m_idMachineLocal &&
        psession->PSnapObjectById(m_id) == this)
        psession->DestroyObject(this); // nothing may touch the object after this
}

void CSnapObject::SyncOnRelease(CLo *plo)
{
    CSnapObject *psnapobj = plo ? plo->m_psnapobj : nullptr;
    if (!psnapobj)
        return;
    const bool fCreatedHere = (psnapobj->m_grf & kfSnapObjCreated) != 0;
    psnapobj->m_grf &= ~kfSnapObjCreated;
    for (int i = 1; i < psnapobj->m_ccomp; ++i) {
        if (fCreatedHere)
            psnapobj->m_apcomp[i]->Capture();
        else
            psnapobj->m_apcomp[i]->ApplyAll();
    }
}
