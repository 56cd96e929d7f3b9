#include "ne/coop/memberstatuscomp.h"
#include "ne/coop/netpeer.h"
#include "ne/coop/netsession.h"
#include "ne/coop/snapobject.h"
#include "ne/core/bitstream.h"
#include "ne/core/frameclock.h"

#include <algorithm>

namespace {

constexpr int kidMsgMemberUse = 14;
constexpr int kidMsgReprReq = 48;
constexpr uint32_t kgrfChannelSession = 2;
constexpr uint32_t kgrfReprMessage = 1;
constexpr int32_t kopReprStart = 0;
constexpr int kcbitMemberMask = 10;
constexpr int kcbitSerial = 28;
constexpr int kcbitEpoch = 5;
constexpr int32_t kstateHost = 3;
constexpr int32_t kstateConnecting = 4;
constexpr int32_t kstateJoined = 5;
// An orphaned object is offered for re-election at most every half second (1440 ticks a
// second), and at most this many are started in one step.
constexpr int32_t kdtickReelectRetry = 720;
constexpr int kcReelectPerStep = 51;

int32_t TickNow()
{
    return g_frameclock.m_aclk[CLOCKK_Game].m_tick;
}

void OnMemberUseEvent(int, CBitReader &reader)
{
    CNetSession *psession = PNetSession();
    psession->OnMemberUse(psession->m_slotEventSender, reader);
}

} // namespace

void RegisterMemberUseEvent(CNetSession *psession)
{
    psession->RegisterEvent("MemberUse", OnMemberUseEvent, kidMsgMemberUse, 0);
}

void CNetSession::SendMemberUse(CNetPeer *ppeer, uint32_t grfInUse, uint32_t grfValue,
                                const uint32_t (&aserial)[kcNetMemberSlot])
{
    if (!ppeer || ppeer->m_slot >= kcNetMemberSlot)
        return;
    SNetEventOut msg = {kidMsgMemberUse, kgrfChannelSession, ppeer->m_slot, false, 0, {}};
    CBitWriter writer(msg.m_aw, kcwNetEventPayload);
    writer.WriteBits(grfInUse & ((1u << kcbitMemberMask) - 1), kcbitMemberMask);
    writer.WriteBits(grfValue & ((1u << kcbitMemberMask) - 1), kcbitMemberMask);
    for (int i = 0; i < kcNetMemberSlot; ++i) {
        if (grfValue & (1u << i))
            writer.WriteBits(aserial[i] & kNetSerialMask, kcbitSerial);
    }
    writer.AlignToWord();
    msg.m_cbit = writer.m_cbitTotal;
    QueueEventToPeer(msg);
}

void CNetSession::OnMemberUse(uint8_t slotSender, CBitReader &reader)
{
    const uint32_t grfInUse = reader.ReadBits(kcbitMemberMask);
    const uint32_t grfValue = reader.ReadBits(kcbitMemberMask);
    uint32_t aserial[kcNetMemberSlot] = {};
    for (int i = 0; i < kcNetMemberSlot; ++i) {
        if (grfValue & (1u << i))
            aserial[i] = reader.ReadBits(kcbitSerial);
    }
    if (reader.FBad() || !m_pcompMember || slotSender >= kcNetMemberSlot || !PPeerById(int8_t(slotSender)))
        return;
    uint32_t grfDirty = 0;
    for (int i = 0; i < kcNetMemberSlot; ++i) {
        SMemberEntry &entry = m_pcompMember->m_aentry[i];
        if (aserial[i] > entry.m_serialHighWater) {
            entry.m_serialHighWater = aserial[i];
            grfDirty |= 1u << i;
        }
        const uint32_t grfUseOld = entry.m_grfUse;
        entry.m_grfUse &= ~(1u << slotSender);
        if (grfInUse & (1u << i))
            entry.m_grfUse |= 1u << slotSender;
        if (entry.m_grfUse != grfUseOld)
            grfDirty |= 1u << i;
    }
    if (grfDirty)
        m_pcompMember->MarkDirty(grfDirty);
}

void CNetSession::MaskMembersInUse(uint32_t *pgrfSlot) const
{
    // Pack owners keep their slot; no pack has a replicated owner entry yet.
    (void)pgrfSlot;
}

void CNetSession::BeginOwnerResolve(CSnapObject *psnapobj, uint32_t epoch)
{
    if (m_stateConnection != kstateHost) {
        if (!m_ppeerHost || m_ppeerHost->m_slot >= kcNetMemberSlot)
            return;
        SNetEventOut msg = {kidMsgReprReq, kgrfReprMessage, m_ppeerHost->m_slot, false, 0, {}};
        CBitWriter writer(msg.m_aw, kcwNetEventPayload);
        writer.WriteBits(uint32_t(kopReprStart), 3);
        writer.WriteBits(psnapobj->m_id, 32);
        writer.WriteBits(epoch, kcbitEpoch);
        writer.AlignToWord();
        msg.m_cbit = writer.m_cbitTotal;
        QueueEventToPeer(msg);
        return;
    }
    // The host's election table comes with the re-election exchange; until then the object
    // only refuses authority requests while its owner is unsettled.
    psnapobj->m_grf |= kfSnapObjReelecting;
}

void CNetSession::UpdateMemberUse()
{
    if (m_stateConnection == kstateConnecting && !m_fLeaveRequest && !FHasPeerKey(kpeerclassRemote))
        return;

    if (CMemberStatusSnapshotComp *pcomp = m_pcompMember) {
        const int8_t slotLocal = LocalSlot();
        uint32_t grfLeft = 0;
        uint32_t grfPresent = 0;
        for (int i = 0; i < kcMemberEntry; ++i) {
            if (pcomp->m_aentry[i].m_state == kmemberLeft)
                grfLeft |= 1u << i;
            else if (pcomp->m_aentry[i].m_state > kmemberLeft)
                grfPresent |= 1u << i;
        }
        uint32_t aserial[kcNetMemberSlot];
        std::copy(std::begin(m_anSerialHighWater), std::end(m_anSerialHighWater), aserial);

        uint32_t grfUsed = 0;
        if (grfLeft) {
            const int32_t tickNow = TickNow();
            int cStarted = 0;
            m_mapObject.ForEach([&](const CHashMap::SNode &node) {
                CSnapObject *psnapobj = reinterpret_cast<CSnapObject *>(node.value);
                const uint8_t slotOwner = psnapobj->m_idMachineOwner;
                if (slotOwner >= kcNetMemberSlot)
                    return;
                const uint32_t nibble = psnapobj->m_id >> 28;
                if (nibble != kNetNibbleStatic && nibble < uint32_t(kcNetSlotNibble))
                    aserial[nibble] = std::max(aserial[nibble], (psnapobj->m_id & kNetSerialMask) + 1);
                grfUsed |= 1u << slotOwner;
                if (!(grfLeft & (1u << slotOwner)))
                    return;
                if (tickNow - psnapobj->m_tickReelectRequest >= kdtickReelectRetry &&
                    cStarted < kcReelectPerStep) {
                    psnapobj->m_tickReelectRequest = tickNow;
                    ++cStarted;
                    BeginOwnerResolve(psnapobj, psnapobj->m_epoch);
                }
            });
        }

        uint32_t grfReleased = grfLeft & ~grfUsed;
        MaskMembersInUse(&grfReleased);

        if (m_stateConnection == kstateJoined && m_ppeerHost && grfReleased)
            SendMemberUse(m_ppeerHost, grfPresent | (grfLeft & grfUsed), grfReleased, aserial);

        if (m_stateConnection == kstateHost) {
            uint32_t grfDirty = 0;
            for (int i = 0; i < kcMemberEntry; ++i) {
                SMemberEntry &entry = pcomp->m_aentry[i];
                if (entry.m_state != kmemberLeft)
                    continue;
                uint32_t grfUse = entry.m_grfUse;
                if ((grfReleased & (1u << i)) && slotLocal >= 0)
                    grfUse &= ~(1u << slotLocal);
                grfUse &= grfPresent;
                if (grfUse != entry.m_grfUse) {
                    entry.m_grfUse = grfUse;
                    entry.m_serialHighWater = std::max(entry.m_serialHighWater, aserial[i]);
                    grfDirty |= 1u << i;
                }
                if (grfUse == 0) {
                    entry.m_state = kmemberFree;
                    if (i != slotLocal && i < kcMemberEntryWire)
                        OnMemberStatusChanged(int8_t(i), kmemberFree);
                    grfDirty |= 1u << i;
                }
            }
            if (grfDirty)
                pcomp->MarkDirty(grfDirty);
        }
    }

    m_fPeerSweep = m_fLeaveRequest;
    const int8_t slotLocal = LocalSlot();
    for (int i = 0; i < m_cpeer; ++i) {
        CNetPeer *ppeer = m_appeer[i];
        if (m_fLeaveRequest || ppeer->m_fDisconnectRequest) {
            if (m_stateConnection == kstateHost || ppeer == m_ppeerHost)
                ppeer->m_fDisconnectPending = true;
            m_fPeerSweep = 1;
        }
        const uint32_t grf = ppeer->m_grfSlotMigration;
        if (grf && slotLocal >= 0 && ppeer->m_slot < 16 &&
            ((grf >> ppeer->m_slot) & 1) != ((grf >> uint32_t(slotLocal)) & 1))
            m_fPeerSweep = 1;
    }
}
