#include "ne/coop/netsession.h"
#include "ne/coop/objectsnapcomp.h"
#include "ne/coop/snapauthority.h"
#include "ne/coop/snapobject.h"
#include "ne/coop/snapshotcomp.h"
#include "ne/core/bitstream.h"
#include "ne/file/pack.h"
#include "ne/object/lo.h"
#include "ne/script/splicecallback.h"
#include "ne/script/spliceenv.h"
#include "ne/world/spawnset.h"

namespace {

constexpr int32_t kcidHero = 15;
constexpr uint32_t kgrfSpliceMessage = 2;

void RunNetMessage(CLo *plo, uint64_t value, int fFromNet)
{
    const void *apvArg[] = {&value, &fFromNet};
    PRunSpliceCallback(plo, EVID_OnNetMessage, 2, apvArg);
}

// {snap id: 32 bits, value: 64 bits}.
SNetEventOut SpliceMessage(int idEvent, uint32_t idSnap, uint64_t value, bool fFirstQueue)
{
    SNetEventOut event = {idEvent, kgrfSpliceMessage, -1, fFirstQueue, 0, {}};
    CBitWriter writer(event.m_aw, 3);
    writer.WriteBits(idSnap, 32);
    writer.WriteBits64(value, 64);
    writer.AlignToWord();
    event.m_cbit = writer.m_cbitTotal;
    return event;
}

void OnSpliceEvent(int idEvent, CBitReader &reader)
{
    const uint32_t idSnap = reader.ReadBits(32);
    const uint64_t value = reader.ReadBits64(64);
    if (reader.FBad())
        return;
    CNetSession *psession = PNetSession();
    const CSnapObject *psnapobj = psession->PSnapObjectById(idSnap);
    if (!psnapobj || !psnapobj->m_pGameObject)
        return; // unknown or unbound: dropped
    if (idEvent == kidEventSpliceOwner && psnapobj->m_idMachineOwner != psession->m_idMachineLocal)
        return;
    RunNetMessage(psnapobj->m_pGameObject, value, 1);
}

} // namespace

int CLo::GetOwnerMachineId() const
{
    if (m_psnapobj)
        return m_psnapobj->m_idMachineOwner;
    return m_replicationMode == -1 ? PNetSession()->m_idMachineLocal : -1;
}

int CLo::GetNetRole() const
{
    if (!m_psnapobj)
        return m_pParent ? -1 : 0;
    const bool fHero = ClassId() == kcidHero;
    if (m_psnapobj->m_idMachineOwner == PNetSession()->m_idMachineLocal)
        return fHero ? 4 : 2;
    return fHero ? 3 : 1;
}

int CLo::GetNetRoleOfRoot(const CLo *plo)
{
    for (; plo; plo = plo->m_pParent) {
        if (plo->m_psnapobj)
            return plo->GetNetRole();
    }
    return 0;
}

void CLo::GetSnapshotCompMask(uint64_t *pgrfComp)
{
    *pgrfComp = 1ull << kcomptypeObject;
    if (GetSpliceMemberCount(kPropkObjectVar) > 0)
        *pgrfComp |= 1ull << kcomptypeSyncedVars;
}

void CLo::AttachReplication(const void *pvRecord)
{
    (void)pvRecord; // an option byte: it names no replicated object to bind
    if (m_replicationMode == -1 || m_psnapobj)
        return;
    PNetSession()->ReplicateGameObject(this);
}

void CLo::ReleaseReplication()
{
    if (m_psnapobj)
        CSnapObject::SyncOnRelease(this);
}

void CLo::FlushReplication()
{
    constexpr int32_t kkindPackSentAtOnce = 22;
    CSnapObject *psnapobj = m_psnapobj;
    if (!psnapobj)
        return;
    const bool fOwned = psnapobj->m_idMachineOwner == PNetSession()->m_idMachineLocal;
    if (fOwned) {
        for (int i = 0; i < psnapobj->m_ccomp; ++i)
            psnapobj->m_apcomp[i]->Capture();
    }
    // An object of replication kind 1, or one of a group sent at once, cannot wait for the
    // next snapshot.
    CSnapshotComp *pcompObject = psnapobj->PComp(kcomptypeObject);
    if (!pcompObject)
        return;
    const CPack *ppackGroup = PGroupContainer(m_pspawnOwner);
    const bool fKindSentAtOnce = static_cast<CObjectSnapshotComp *>(pcompObject)->m_kind == 1;
    if (!fKindSentAtOnce && (!ppackGroup || ppackGroup->m_kind != kkindPackSentAtOnce))
        return;
    if (fOwned)
        pcompObject->MarkDirty(~0u);
    else
        psnapobj->m_grf |= kfSnapObjSendPending;
}

void CLo::NotifyAll(uint64_t value, bool fFirstQueue)
{
    if (!m_psnapobj)
        return;
    PNetSession()->BroadcastEvent(SpliceMessage(kidEventSpliceAll, m_psnapobj->m_id, value, fFirstQueue));
    RunNetMessage(this, value, 0);
}

void CLo::SendOwnerUpdate(uint64_t value, bool fFirstQueue)
{
    if (!m_psnapobj)
        return;
    CNetSession *psession = PNetSession();
    const uint8_t idOwner = m_psnapobj->m_idMachineOwner;
    if (psession->FIsPeer(idOwner)) {
        SNetEventOut event = SpliceMessage(kidEventSpliceOwner, m_psnapobj->m_id, value, fFirstQueue);
        event.m_idMachine = idOwner;
        psession->QueueEventToPeer(event);
    } else if (idOwner == psession->m_idMachineLocal) {
        RunNetMessage(this, value, 0);
    }
}

void CLo::SetDeleteUponMigration()
{
    if (m_psnapobj)
        m_psnapobj->m_grf |= kfSnapObjDiesWithOwner | kfSnapObjDeleteOnMigration;
}

CSnapshotAuthorityThunk *CLo::MakeAuthorityHandle(CSnapshotAuthorityListener *plistener)
{
    if (m_psnapobj)
        return m_psnapobj->RequestAuthority(plistener);
    const int32_t state = m_replicationMode == -1 ? kstateAuthorityGranted : kstateAuthorityRefused;
    CSnapshotAuthorityThunk *phandle = new CSnapshotAuthorityThunk(-1, state);
    CSnapshotAuthorityThunk::AddRef(phandle);
    if (plistener)
        CSnapshotAuthorityListener::Attach(phandle, plistener);
    return phandle;
}

CSnapshotAuthorityThunk *CLo::RequestAuthority()
{
    CSnapshotAuthorityThunk *phandle = MakeAuthorityHandle(nullptr);
    if (phandle->m_state != kstateAuthorityPending)
        return phandle;
    CSnapshotAuthorityWait *pwait = new CSnapshotAuthorityWait(phandle);
    CSnapshotAuthorityThunk::Release(phandle); // the wait holds it now
    RunWithCurrentSpliceThread(pwait);
    // Without a script thread to wait, nothing would ever take the answer.
    if (pwait->m_aryidWaiting.C() == 0)
        delete pwait;
    return nullptr;
}

void CLo::SyncOwnerFrom(const CLo *ploOther)
{
    if (m_psnapobj && ploOther && ploOther->m_psnapobj)
        m_psnapobj->m_idMachineOwner = ploOther->m_psnapobj->m_idMachineOwner;
}

void RegisterSpliceNetEvents(CNetSession *psession)
{
    psession->RegisterEvent("Splice", OnSpliceEvent, kidEventSpliceOwner, 0);
    psession->RegisterEvent("Splice", OnSpliceEvent, kidEventSpliceAll, 0);
}
