#pragma once

#include "ne/coop/snapshotcomp.h"
#include "ne/online/platformidentity.h"

#include <cstdint>

constexpr int kcomptypeMemberStatus = 0;
constexpr int kcMemberEntry = 10;
constexpr int kcMemberEntryWire = 8; // entries 8 and 9 never travel
constexpr uint8_t kslotRefused = 255;

// Member slot states.
constexpr int32_t kmemberFree = -1;
constexpr int32_t kmemberLeft = 0; // gone, but objects and receipts may still carry its ids
constexpr int32_t kmemberPresent = 1;

// Join types of AssignSlot.
constexpr int32_t kjointypeReserved = 1; // takes slot 9 only
constexpr int32_t kjointypeNoSlot = 2;

// One member slot of the session.
struct SMemberEntry
{
    int32_t m_state = kmemberFree;
    SSessionMember m_identity = SSessionMember::None();
    uint32_t m_key = 0;             // the connection nonce of the member's join request
    uint32_t m_grfUse = 0;          // left slot: the present members that still use its ids
    uint32_t m_serialHighWater = 0; // 28 bits: highest serial + 1 known for the slot
};

// The session's slot table, on the session object the host creates when it starts hosting;
// it replicates to every member. Only the host changes entries, members learn them by reading.
// A slot is handed out again only once nobody uses its former occupant's ids. Main thread.
class CMemberStatusSnapshotComp final : public CSnapshotComp
{
public:
    explicit CMemberStatusSnapshotComp(CSnapObject *psnapobj = nullptr);
    ~CMemberStatusSnapshotComp() override;
    CMemberStatusSnapshotComp(const CMemberStatusSnapshotComp &) = delete;
    CMemberStatusSnapshotComp &operator=(const CMemberStatusSnapshotComp &) = delete;

    // Host: gives a member a slot; *pslot is 255 when none is free (only 0..7 are handed out,
    // and 9 to the reserved join type).
    void AssignSlot(const SSessionMember &identity, uint32_t key, int32_t jointype, uint8_t *pslot);
    // Host: the member of the slot has left; its ids stay in use until every present member
    // reports otherwise.
    void ClearSlot(int slot);
    // Clears every present member other than this machine that no peer stands for.
    void DropVanishedMembers();

    // Slots 0..7 marked in the block, one entry each.
    void Write(CBitWriter &writer, const SDirtyBlock &block) override;
    // Mirrors the writing into the reading session's table: members met for the first time get
    // a peer, state changes reach the session's member-status hook, and peers whose slot is no
    // longer present are dropped.
    void Read(CBitReader &reader, const SDirtyBlock &block) override;
    const char *PszName() const override { return "CMemberStatusSnapshotComp"; }

    // Makes this the session's member component.
    void LinkSession();
    const SMemberEntry &Entry(int slot) const { return m_aentry[slot]; }

    SMemberEntry m_aentry[kcMemberEntry];
};
