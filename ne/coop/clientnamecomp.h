#pragma once

#include "ne/core/str.h"
#include "ne/online/platformidentity.h"

#include <cstdint>

constexpr int kcchPlatformSessionId = 36;
constexpr uint8_t kslotHandoverNone = 255;
constexpr int kcInvitedAccount = 16;

// The member record a co-op session member publishes, and every machine reads: its display
// name and the platform session it is in. Listed by the session while it lives. Least form so
// far: the fields the online services read, without its wire form. Main thread.
class CClientNameSnapshotComp
{
public:
    // Listed in the session's member list for the slot.
    explicit CClientNameSnapshotComp(int8_t slot);
    ~CClientNameSnapshotComp();
    CClientNameSnapshotComp(const CClientNameSnapshotComp &) = delete;
    CClientNameSnapshotComp &operator=(const CClientNameSnapshotComp &) = delete;

    // The platform session id and whether the member counts as in it (its owner). A member
    // turning owner takes 1 + the highest join order of the listed members; any change tells
    // the online services to bring the slot's platform session in line.
    void SetPlatformSession(const char (&szSessionId)[kcchPlatformSessionId + 1], bool fInSession);
    // 255 clears.
    void SetHandoverSlot(uint8_t slot) { m_slotHandover = slot; }
    // Forgets the platform session: empty id, not in it, no hand-over.
    void ResetPlatformFields();
    // An account the member invited; the oldest of the ring gives way.
    void AddInvitedAccount(uint64_t accountId);

    int8_t m_slot;
    CStr m_strDisplayName;
    char m_szSessionId[kcchPlatformSessionId + 1] = {}; // the platform session the member is in
    bool m_fInSession = false;                          // it leads that platform session
    int32_t m_joinOrder = 0;                            // later claims carry greater values
    uint8_t m_slotHandover = kslotHandoverNone;         // the slot it hands leadership to
    uint64_t m_aaccountInvited[kcInvitedAccount] = {};  // a ring; 0 where none
    int32_t m_iInvitedNext = 0;                         // where the next invited account goes

    CClientNameSnapshotComp *m_pNext = nullptr;
    CClientNameSnapshotComp *m_pPrev = nullptr;
};

// The listed member whose slot is the low byte of slot; null when none.
CClientNameSnapshotComp *PSessionMemberBySlot(int slot);
