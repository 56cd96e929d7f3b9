#include "ne/coop/memberstatuscomp.h"

#include "ne/coop/netpeer.h"
#include "ne/coop/netsession.h"
#include "ne/core/bitstream.h"

namespace {

constexpr int kcbitUseMask = 10;
constexpr int kcbitSerial = 28;
constexpr uint32_t kgrfSlotAll = (1u << kcMemberEntry) - 1;

// The session's member-status hook hears of slots other than the local one, among 0..7.
bool FTellsHook(int slot)
{
    return slot != PNetSession()->LocalSlot() && slot < kcMemberEntryWire;
}

// A member a peer can be made for: an account on both ids.
bool FValidIdentity(const SSessionMember &identity)
{
    return identity.id.platk != kplatkUnset && identity.id.IdValue() != 0 && identity.accountId != 0;
}

} // namespace

CMemberStatusSnapshotComp::CMemberStatusSnapshotComp(CSnapObject *psnapobj)
    : CSnapshotComp(psnapobj, kcomptypeMemberStatus, kcMemberEntry, 0)
{
}

CMemberStatusSnapshotComp::~CMemberStatusSnapshotComp()
{
    CNetSession *psession = PNetSession();
    if (psession->m_pcompMember == this)
        psession->m_pcompMember = nullptr;
}

void CMemberStatusSnapshotComp::LinkSession()
{
    PNetSession()->m_pcompMember = this;
}

void CMemberStatusSnapshotComp::AssignSlot(const SSessionMember &identity, uint32_t key, int32_t jointype,
                                           uint8_t *pslot)
{
    int slot = kslotRefused;
    if (jointype == kjointypeReserved) {
        if (m_aentry[kcMemberEntry - 1].m_state == kmemberFree)
            slot = kcMemberEntry - 1;
    } else if (jointype != kjointypeNoSlot) {
        for (int i = 0; i < kcMemberEntry; ++i) {
            if (m_aentry[i].m_state == kmemberFree) {
                // Slots 8 and 9 never travel: an ordinary member there would be unknown to the others.
                slot = i < kcMemberEntryWire ? i : kslotRefused;
                break;
            }
        }
    }
    *pslot = uint8_t(slot);
    if (slot == kslotRefused)
        return;

    CNetSession *psession = PNetSession();
    psession->m_receipts.ResetWindow(slot);
    SMemberEntry &entry = m_aentry[slot];
    entry.m_identity = identity;
    entry.m_key = key;
    entry.m_state = kmemberPresent;
    if (FTellsHook(slot))
        psession->OnMemberStatusChanged(int8_t(slot), kmemberPresent);

    // Every left slot waits for the newcomer, too, to say it does not use that slot's ids.
    uint32_t grfDirty = 1u << slot;
    for (int i = 0; i < kcMemberEntry; ++i) {
        if (m_aentry[i].m_state == kmemberLeft) {
            grfDirty |= 1u << i;
            m_aentry[i].m_grfUse |= 1u << slot;
        }
    }
    MarkDirty(grfDirty);
}

void CMemberStatusSnapshotComp::ClearSlot(int slot)
{
    if (slot < 0 || slot >= kcMemberEntry)
        return;
    CNetSession *psession = PNetSession();
    SMemberEntry &entry = m_aentry[slot];
    entry.m_state = kmemberLeft;
    if (FTellsHook(slot))
        psession->OnMemberStatusChanged(int8_t(slot), kmemberLeft);
    entry.m_identity = SSessionMember::None();
    entry.m_key = 0;
    psession->m_receipts.CloseWindow(slot);

    uint32_t grfDirty = 1u << slot;
    uint32_t grfPresent = 0;
    for (int i = 0; i < kcMemberEntry; ++i) {
        if (i == slot)
            continue;
        if (m_aentry[i].m_grfUse & (1u << slot)) {
            m_aentry[i].m_grfUse &= ~(1u << slot);
            grfDirty |= 1u << i;
        }
        if (m_aentry[i].m_state > kmemberLeft)
            grfPresent |= 1u << i;
    }
    entry.m_grfUse = grfPresent;
    MarkDirty(grfDirty);
}

void CMemberStatusSnapshotComp::DropVanishedMembers()
{
    const CNetSession *psession = PNetSession();
    for (int slot = 0; slot < kcMemberEntry; ++slot) {
        if (m_aentry[slot].m_state == kmemberPresent && slot != psession->LocalSlot() &&
            !psession->PPeerById(int8_t(slot)))
            ClearSlot(slot);
    }
}

void CMemberStatusSnapshotComp::Write(CBitWriter &writer, const SDirtyBlock &block)
{
    const uint32_t grf = block.GetBits();
    for (int slot = 0; slot < kcMemberEntryWire; ++slot) {
        if (!(grf & (1u << slot)))
            continue;
        const SMemberEntry &entry = m_aentry[slot];
        writer.WriteBits(uint32_t(entry.m_state + 1), 2);
        writer.WriteBits(entry.m_grfUse & kgrfSlotAll, kcbitUseMask);
        writer.WriteBits(entry.m_serialHighWater & kNetSerialMask, kcbitSerial);
        if (entry.m_state > kmemberLeft) {
            writer.WriteBytes(int(sizeof(entry.m_identity)), &entry.m_identity);
            writer.WriteBits(entry.m_key, 32);
        }
    }
}

void CMemberStatusSnapshotComp::Read(CBitReader &reader, const SDirtyBlock &block)
{
    CNetSession *psession = PNetSession();
    if (psession->m_pcompMember != this)
        LinkSession();
    const int slotLocal = psession->LocalSlot();
    const uint32_t grf = block.GetBits();
    for (int slot = 0; slot < kcMemberEntryWire; ++slot) {
        if (!(grf & (1u << slot)))
            continue;
        SMemberEntry entryIn;
        entryIn.m_state = int32_t(reader.ReadBits(2)) - 1;
        entryIn.m_grfUse = reader.ReadBits(kcbitUseMask);
        entryIn.m_serialHighWater = reader.ReadBits(kcbitSerial);
        if (entryIn.m_state > kmemberLeft) {
            reader.ReadBytes42(&entryIn.m_identity);
            entryIn.m_key = reader.ReadBits(32);
        }
        // A table cut short changes no further slot.
        if (reader.FBad())
            break;

        SMemberEntry &entry = m_aentry[slot];
        const int32_t stateOld = entry.m_state;
        if (entryIn.m_state > kmemberLeft && slot != slotLocal && FValidIdentity(entryIn.m_identity)) {
            CNetPeer *ppeer = psession->PPeerForAddress(entryIn.m_identity, entryIn.m_key, kpeerclassRemote);
            // Only a member newly met in this slot starts its receipts afresh: an entry read again
            // for a raised serial must not forget what that member already delivered.
            if (ppeer && ppeer->m_slot != uint8_t(slot)) {
                psession->SetPeerSlot(ppeer, uint8_t(slot));
                psession->m_receipts.ResetWindow(slot);
            }
        }
        entry.m_state = entryIn.m_state;
        entry.m_grfUse = entryIn.m_grfUse;
        entry.m_serialHighWater = entryIn.m_serialHighWater;
        entry.m_identity = entryIn.m_state > kmemberLeft ? entryIn.m_identity : SSessionMember::None();
        entry.m_key = entryIn.m_state > kmemberLeft ? entryIn.m_key : 0;
        const bool fLeftFreed = stateOld == kmemberLeft && entry.m_state == kmemberFree;
        if (stateOld != entry.m_state && !fLeftFreed && slot != slotLocal)
            psession->OnMemberStatusChanged(int8_t(slot), entry.m_state);
    }

    // A machine whose slot the host no longer lists is dropped; the host's own peer is only
    // marked, its connection ends the session.
    for (int i = psession->m_cpeer - 1; i >= 0; --i) {
        CNetPeer *ppeer = psession->m_appeer[i];
        if (ppeer->m_slot >= kcMemberEntry || m_aentry[ppeer->m_slot].m_state >= kmemberPresent)
            continue;
        if (ppeer == psession->m_ppeerHost)
            ppeer->m_fClosing = true;
        else
            psession->RemovePeer(ppeer);
    }
}
