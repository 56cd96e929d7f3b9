#include "ne/coop/netsession.h"

#include "ne/coop/memberstatuscomp.h"
#include "ne/coop/netpeer.h"
#include "ne/coop/slotheaps.h"
#include "ne/coop/snapobject.h"
#include "ne/coop/voicechat.h"
#include "ne/core/staticlock.h"
#include "ne/object/lo.h"
#include "ne/online/tnwnet.h"
#include "ne/online/wqmgr.h"
#include "ne/script/signalargs.h"
#include "ne/script/signalhub.h"

namespace {

// Guards the join-target mailbox; the update takes it only while a platform session is
// active, which it never is without the platform SDK.
CStaticLock s_lockConnection;

} // namespace

static_assert(sizeof(SSnapshotEventSubscription) == 40 && alignof(SSnapshotEventSubscription) <= 8,
              "a subscription fits its slot heap's slot");

CNetSession::CNetSession() = default;

CNetSession::~CNetSession()
{
    RemoveAllPeers();
}

CNetSession g_netsession;
int32_t g_tickJoinHoldOff = -14400;

CNetSession *PNetSession()
{
    return &g_netsession;
}

void CNetSession::BuildRegistry()
{
    RegisterMemberUseEvent(this);
    RegisterSpliceNetEvents(this);
}

void CNetSession::StartLocalSession()
{
    // The session's state, clock and host role come with the session core; until then no
    // session runs.
}

void CNetSession::ReceiveStep()
{
    // No transport delivers packets yet (the networking-sockets library is absent).
}

void CNetSession::UpdateConnection()
{
    // The send step's share so far: with no session running there is no slot table, and no
    // peer to sweep.
    if (m_stateConnection >= 3)
        UpdateMemberUse();
}

bool CNetSession::InsertObject(CSnapObject *psnapobj, const char *pszReason)
{
    (void)pszReason; // names the path in the duplicate report
    if (!psnapobj || PSnapObjectById(psnapobj->m_id))
        return false;
    m_mapObject.Insert(psnapobj->m_id, psnapobj->m_id, reinterpret_cast<uint64_t>(psnapobj));
    return true;
}

void CNetSession::AddPendingAuthority(uint32_t id)
{
    // The first "SnapReq" goes at once; the next after a fifteenth of a second.
    constexpr float kdtFirstResend = 1.0f / 15.0f;
    for (SAuthorityPending &pending : m_aauthpending) {
        if (pending.id == id) {
            pending.dtResend = kdtFirstResend;
            return;
        }
    }
    m_aauthpending.push_back({id, kdtFirstResend});
}

void CNetSession::RemovePendingAuthority(uint32_t id)
{
    for (size_t i = 0; i < m_aauthpending.size(); ++i) {
        if (m_aauthpending[i].id == id) {
            m_aauthpending.erase(m_aauthpending.begin() + ptrdiff_t(i));
            return;
        }
    }
}

bool CNetSession::FAuthorityPending(uint32_t id) const
{
    for (const SAuthorityPending &pending : m_aauthpending) {
        if (pending.id == id)
            return true;
    }
    return false;
}

void CNetSession::RemoveFromObjectTable(uint32_t id)
{
    m_mapObject.FRemove(id, id);
}

CSnapObject *CNetSession::PSnapObjectById(uint32_t id) const
{
    const uint64_t *pvalue = m_mapObject.PFind(id, id);
    return pvalue ? reinterpret_cast<CSnapObject *>(*pvalue) : nullptr;
}

SSnapshotEventSubscription *CNetSession::PSubscriptionFirst(uint32_t id) const
{
    const uint64_t *pvalue = m_mapSubscription.PFind(id, id);
    return pvalue ? reinterpret_cast<SSnapshotEventSubscription *>(*pvalue) : nullptr;
}

int CNetSession::SubscribeSnapshotEvent(int kind, uint32_t id, PfnSnapshotEvent pfnHandler, void *pvData)
{
    auto *psub = static_cast<SSnapshotEventSubscription *>(g_slotheapSnapshotEventSubscription.PvAlloc());
    if (!psub)
        return -1;
    *psub = {nullptr, nullptr, pfnHandler, pvData, kind, id};
    uint64_t *pvalue = m_mapSubscription.PFind(id, id);
    if (!pvalue) {
        m_mapSubscription.Insert(id, id, reinterpret_cast<uint64_t>(psub));
    } else {
        SSnapshotEventSubscription *psubLast = reinterpret_cast<SSnapshotEventSubscription *>(*pvalue);
        while (psubLast->m_pNext)
            psubLast = psubLast->m_pNext;
        psubLast->m_pNext = psub;
        psub->m_pPrev = psubLast;
    }
    return g_slotheapSnapshotEventSubscription.IndexFromSlot(psub);
}

void CNetSession::UnsubscribeSnapshotEvent(int hsub)
{
    auto *psub =
        static_cast<SSnapshotEventSubscription *>(g_slotheapSnapshotEventSubscription.PSlotFromIndex(hsub));
    if (!psub)
        return;
    // Only a record found in its id's list is live: a stale handle names a
    // free slot whose fields mean nothing.
    SSnapshotEventSubscription *psubFound = PSubscriptionFirst(psub->m_id);
    while (psubFound && psubFound != psub)
        psubFound = psubFound->m_pNext;
    if (!psubFound)
        return;
    for (SSubscriptionWalk *pwalk = m_pwalkInner; pwalk; pwalk = pwalk->m_pwalkOuter) {
        if (pwalk->m_psubNext == psub)
            pwalk->m_psubNext = psub->m_pNext;
    }
    if (psub->m_pNext)
        psub->m_pNext->m_pPrev = psub->m_pPrev;
    if (psub->m_pPrev) {
        psub->m_pPrev->m_pNext = psub->m_pNext;
    } else if (psub->m_pNext) {
        *m_mapSubscription.PFind(psub->m_id, psub->m_id) = reinterpret_cast<uint64_t>(psub->m_pNext);
    } else {
        m_mapSubscription.FRemove(psub->m_id, psub->m_id);
    }
    g_slotheapSnapshotEventSubscription.Free(psub);
}

void CNetSession::NotifySnapshotEvent(int kind, CSnapObject *psnapobj)
{
    if (!psnapobj)
        return;
    SSubscriptionWalk walk = {PSubscriptionFirst(psnapobj->m_id), m_pwalkInner};
    m_pwalkInner = &walk;
    while (SSnapshotEventSubscription *psub = walk.m_psubNext) {
        walk.m_psubNext = psub->m_pNext;
        if (psub->m_kind == kind)
            psub->m_pfnHandler(psnapobj, psub->m_pvData);
    }
    m_pwalkInner = walk.m_pwalkOuter;
}

void CNetSession::RaiseSerialHighWater(uint32_t id)
{
    const uint32_t nibble = id >> 28;
    if (nibble == kNetNibbleStatic || nibble >= uint32_t(kcNetSlotNibble))
        return;
    const uint32_t serialNext = (id & kNetSerialMask) + 1;
    if (m_anSerialHighWater[nibble] < serialNext)
        m_anSerialHighWater[nibble] = serialNext;
}

void CNetSession::RegisterEvent(const char *pszName, PfnNetEvent pfn, int idEvent, uint32_t grf)
{
    if (idEvent < 0 || idEvent >= kcNetEventMax)
        return;
    m_aevent[idEvent] = SNetEventDesc{pszName, pfn, grf};
}

bool CNetSession::FDispatchEvent(int idEvent, CBitReader &reader, uint8_t slotSender)
{
    if (idEvent < 0 || idEvent >= kcNetEventMax || !m_aevent[idEvent].m_pfn)
        return false;
    const uint8_t slotSenderOuter = m_slotEventSender;
    m_slotEventSender = slotSender;
    m_aevent[idEvent].m_pfn(idEvent, reader);
    m_slotEventSender = slotSenderOuter;
    return true;
}

void CNetSession::BroadcastEvent(const SNetEventOut &event)
{
    m_aeventOut.push_back(event);
    m_aeventOut.back().m_idMachine = -1;
}

void CNetSession::QueueEventToPeer(const SNetEventOut &event)
{
    if (event.m_idMachine >= 0 && FIsPeer(uint8_t(event.m_idMachine)))
        m_aeventOut.push_back(event);
}

void CNetSession::DisconnectAll(const char *pszReason)
{
    ++m_cDisconnectAll;
    m_pszDisconnectReason = pszReason;
    m_grfPeer = 0;
    PWqMgr()->LeaveOnDisconnect();
}

void CNetSession::ConnectToHost(const SSessionMember &memberHost)
{
    m_memberHost = memberHost;
    m_stateConnection = 4;
}

int8_t CNetSession::LocalSlot() const
{
    return m_stateConnection == 3 || m_stateConnection == 5 ? int8_t(m_idMachineLocal) : int8_t(-1);
}

int32_t CNetSession::CMembersOnTeam(int32_t team) const
{
    int32_t c = 0;
    for (const SMemberRecord &rec : m_amemberrec)
        c += rec.team == team ? 1 : 0;
    return c;
}

uint8_t CNetSession::SlotForAddress(uint64_t addr) const
{
    for (size_t i = 0; i < m_aaddrPeer.size() && i < 0xff; ++i) {
        if (m_aaddrPeer[i] == addr)
            return uint8_t(i);
    }
    return 0xff;
}

uint8_t CNetSession::SlotForAddress(const SPlatformId &id) const
{
    if (id.platk == kplatkUnset)
        return 0xff;
    for (int i = 0; i < m_cpeer; ++i) {
        if (m_appeer[i]->m_slot < kcNetMemberSlot && FEqualPlatformId(m_appeer[i]->m_identity.id, id))
            return m_appeer[i]->m_slot;
    }
    if (!m_pcompMember)
        return 0xff;
    for (int slot = 0; slot < kcNetMemberSlot; ++slot) {
        const SMemberEntry &entry = m_pcompMember->m_aentry[slot];
        if (entry.m_state != kmemberFree && entry.m_identity.id.platk != kplatkUnset &&
            FEqualPlatformId(entry.m_identity.id, id))
            return uint8_t(slot);
    }
    return 0xff;
}

SSessionMember CNetSession::SlotMemberRecord(int8_t slot) const
{
    if (slot < 0 || slot >= kcNetMemberSlot)
        return SSessionMember::None();
    if (const CNetPeer *ppeer = PPeerById(slot))
        return ppeer->m_identity;
    if (m_pcompMember && m_pcompMember->m_aentry[slot].m_state != kmemberFree)
        return m_pcompMember->m_aentry[slot].m_identity;
    return SSessionMember::None();
}

uint64_t CNetSession::PlayerIdOfSlot(int8_t slot) const
{
    if (slot >= 0 && slot == LocalSlot())
        return PTnwNet()->FOnline() ? PTnwNet()->m_accountId : 0;
    return SlotMemberRecord(slot).accountId;
}

void CNetSession::SendSpawnRecordRequest(uint32_t, uint32_t, int32_t)
{
    ++m_cSpawnRecordRequest;
    m_stateSpawnRecord = 0;
}

void CNetSession::OnMemberStatusChanged(int8_t slot, int32_t state)
{
    constexpr int32_t kSignalClientConnectionChange = 19;
    constexpr int32_t kenumMemberState = 455;
    if (state == 1) {
        PWqMgr()->AddPeerRecord(slot);
    } else if (state == 0) {
        PVoiceChat()->OnMemberLeft(slot);
        PWqMgr()->RemoveSlot(slot);
    } else {
        return;
    }
    CSignalArgs args;
    args.args[args.count++].AssignInt(slot);
    args.args[args.count++].AssignEnum(kenumMemberState, state);
    FireSignal(&g_signalhub, kSignalClientConnectionChange, &args);
    args.Release();
}
