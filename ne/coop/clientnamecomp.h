#pragma once

#include "ne/coop/snapshotcomp.h"
#include "ne/core/str.h"
#include "ne/online/platformidentity.h"

#include <cstdint>

constexpr int kcchPlatformSessionId = 36;
constexpr uint8_t kslotHandoverNone = 255;
constexpr int kcInvitedAccount = 16;
constexpr int kcomptypeClientName = 7;
constexpr int kcchDisplayNameWire = 16; // a display name travels as at most its first 16 bytes

// The member record's field groups, one dirty bit each.
constexpr uint32_t kgrfClientName = 0x001;
constexpr uint32_t kgrfClientSession = 0x002;
constexpr uint32_t kgrfClientCombineParties = 0x004;
constexpr uint32_t kgrfClientVoiceDisabled = 0x008;
constexpr uint32_t kgrfClientRegion = 0x010;
constexpr uint32_t kgrfClientPartyState = 0x020;
constexpr uint32_t kgrfClientIdList = 0x040;
constexpr uint32_t kgrfClientArena = 0x080;
constexpr uint32_t kgrfClientInvite = 0x100;

// Engine signals of the member records.
constexpr int32_t kSignalClientDisplayNameChanged = 20; // the slot

// The member record a co-op session member publishes, and every machine reads: its display
// name, the platform session it is in, and the values the co-op mode sets. Listed by the
// session while it lives. Main thread.
class CClientNameSnapshotComp final : public CSnapshotComp
{
public:
    // Listed in the session's member list for the slot.
    explicit CClientNameSnapshotComp(int8_t slot, CSnapObject *psnapobj = nullptr);
    ~CClientNameSnapshotComp() override;
    CClientNameSnapshotComp(const CClientNameSnapshotComp &) = delete;
    CClientNameSnapshotComp &operator=(const CClientNameSnapshotComp &) = delete;

    // The platform session id and whether the member counts as in it (its owner). A member
    // turning owner takes 1 + the highest join order of the listed members; any change tells
    // the online services to bring the slot's platform session in line.
    void SetPlatformSession(const char (&szSessionId)[kcchPlatformSessionId + 1], bool fInSession);
    // A name differing other than in case is stored and announced (ClientDisplayNameChanged with
    // the slot); only a name that is not empty is sent.
    void SetDisplayName(const CStr &strName);
    // 255 clears.
    void SetHandoverSlot(uint8_t slot) { m_slotHandover = slot; }
    // Forgets the platform session: empty id, not in it, no hand-over.
    void ResetPlatformFields();
    // An account the member invited; the oldest of the ring gives way.
    void AddInvitedAccount(uint64_t accountId);
    // The match the member announces to the others (empty for none) and its kind; the id is
    // compared without case.
    void SetAnnouncedMatch(const CStr &strMatchId, int32_t kind);

    // The groups of the block, in group order. The owner writes the local user's current name
    // and the online services' current platform session.
    void Write(CBitWriter &writer, const SDirtyBlock &block) override;
    // Mirrors the writing; a new name is remembered for the sender's account and its friend
    // record, a new platform session brings the slot's platform session records in line.
    void Read(CBitReader &reader, const SDirtyBlock &block) override;
    const char *PszName() const override { return "CClientNameSnapshotComp"; }

    int8_t m_slot;
    CStr m_strDisplayName;
    char m_szSessionId[kcchPlatformSessionId + 1] = {}; // the platform session the member is in
    bool m_fInSession = false;                          // it leads that platform session
    int32_t m_joinOrder = 0;                            // later claims carry greater values
    uint8_t m_slotHandover = kslotHandoverNone;         // the slot it hands leadership to
    int8_t m_sessionKind = -1;                          // -1..14
    uint64_t m_aaccountInvited[kcInvitedAccount] = {};  // a ring; 0 where none
    int32_t m_iInvitedNext = 0;                         // where the next invited account goes
    int32_t m_cInvited = 0;                             // accounts ever added
    bool m_fWantsCombineParties = false;
    bool m_fVoiceDisabled = false;
    uint8_t m_region = 0;        // 0 none, 1..3
    int32_t m_grfLanguage = 0;   // the mask bit of the member's language
    int8_t m_partyState = -1;    // -1..2
    int32_t m_arenaHovered = -1; // -1..2
    bool m_fArenaConfirmed = false;
    int32_t m_arenaHero = 0;   // 0 or 1
    CStr m_strInviteSessionId; // empty for none
    int32_t m_inviteKind = 0;  // -1..2

    CClientNameSnapshotComp *m_pNext = nullptr;
    CClientNameSnapshotComp *m_pPrev = nullptr;
};

// The listed member whose slot is the low byte of slot; null when none.
CClientNameSnapshotComp *PSessionMemberBySlot(int slot);
