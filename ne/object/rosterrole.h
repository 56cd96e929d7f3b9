#pragma once

#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"

#include <cstddef>
#include <cstdint>

class CLo;

constexpr int32_t kcidRosterRole = 670;

// Role flag: a role that a member of a linked roster may take as well.
constexpr uint32_t kfRoleLinkable = 0x200;

// One role record of a roster definition (48 bytes as packs store them): the role's name, then
// the co-op modes it takes part in.
struct SRosterRoleRecord
{
    uint64_t m_idRoleName = 0;
    uint64_t m_idAltName = 0;
    uint32_t m_grfMode = 0; // bit per co-op mode index
    uint32_t m_nReserved0 = 0;
    uint64_t m_anReserved[3] = {};
};
static_assert(sizeof(SRosterRoleRecord) == 48);
static_assert(offsetof(SRosterRoleRecord, m_grfMode) == 16);

// What a roster needs to hear from its roles; the roster code fills it in before main, so the
// role (below the world objects) can tell its roster without knowing it.
struct SRosterRoleLinks
{
    // A role of the roster took a member.
    void (*pfnMemberAttached)(CLo *proster, class CRosterRole *prole);
};
extern SRosterRoleLinks g_rosterrolelinks;

// One role of a roster: its name, how its member is set up, and the character playing it. A
// role belongs to at most one roster and is counted: the roster's slots and the character
// playing it each hold a reference. So far the least the rosters need. Main thread.
class CRosterRole final : public CBasic
{
public:
    // Built from a role record (whose first field is the role's name); without a roster for a
    // role that stands alone.
    CRosterRole(CLo *proster, const SRosterRoleRecord *prec, int irec);
    ~CRosterRole() override;
    QM_CLASS_IDENTITY(kcidRosterRole)

    CLo *PRoster() const { return m_proster; }
    CLo *PMember() const { return m_ploMember; }
    CLo *PAssigned() const { return m_ploAssigned; }
    // The slot state (0 alive, 1 released, 2 downed, 3 dead).
    int32_t GetMemberId() const { return m_state; }

    // Takes plo as the member (null clears it); a new member is announced to the roster.
    void SetMember(CLo *plo);
    void SetAssigned(CLo *plo);
    void SetEnabled(bool fEnabled) { m_fEnabled = fEnabled ? 1 : 0; }
    // The assignment and the members follow the roster's encounter and component; nothing of
    // them is kept here yet.
    void RefreshAssignment() {}
    void RefreshMembers() {}
    // The mark byte, stored the first time only.
    void SetSlotOnce(int8_t b)
    {
        if (m_bSlot == -1)
            m_bSlot = b;
    }
    // The slot value when set.
    bool FGetSlot(int8_t *pb) const
    {
        if (m_bSlot == -1)
            return false;
        *pb = m_bSlot;
        return true;
    }

    uint64_t m_idRoleName = 0;
    uint64_t m_idAltName = 0;
    uint8_t m_grfAnimSet = 0; // model-animation sets, bits 0..2
    int32_t m_team = -1;      // -1 none
    uint8_t m_bRelevant = 0;  // members grouped for the co-op mode
    uint8_t m_bStepMark = 0;  // marks its member
    int32_t m_state = 0;      // slot state
    uint8_t m_bReplicatedFlag = 0;
    uint8_t m_fSpawnedAndReady = 0; // its owner component lets it be fielded and ready
    uint32_t m_grfRole = 0; // kfRole*
    int8_t m_bSlot = -1;    // set once
    uint8_t m_fEnabled = 1;
    int32_t m_irec = -1; // index of its record in the roster's definition
    const SRosterRoleRecord *m_prec = nullptr;

private:
    CLo *m_proster = nullptr;     // weak
    CLo *m_ploMember = nullptr;   // weak: the character
    CLo *m_ploAssigned = nullptr; // weak
};

// A new counted role (one reference for the caller).
CRosterRole *PRosterRoleNew(CLo *proster, const SRosterRoleRecord *prec, int irec);
