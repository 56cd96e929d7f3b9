#pragma once

#include "ne/coop/handlelist.h"
#include "ne/coop/snapshotcomp.h"
#include "ne/core/ary.h"

#include <cstdint>

class CRoster;

constexpr int kcomptypeRoster = 19;

// Dirty blocks of the roster component.
constexpr uint32_t kfRosterSnapCount = 0x01;
constexpr uint32_t kfRosterSnapMembers = 0x02;
constexpr uint32_t kfRosterSnapStates = 0x04;
constexpr uint32_t kfRosterSnapFlags = 0x08;
constexpr uint32_t kfRosterSnapArena = 0x10;
constexpr int kcRosterSnapBlock = 5;

// One slot as peers see it.
struct SRosterSnapEntry
{
    uint8_t m_state = 0;
    uint8_t m_flag = 0;
};
static_assert(sizeof(SRosterSnapEntry) == 2);

// The replicated slots of a roster: each slot's member, state and flag, and the arena. It holds
// one entry per role record of the roster's definition, whether or not the slots exist yet: a
// receiving roster has no slots until it builds them, and then takes the states kept here. The
// owner writes, the others read and apply. Main thread.
class CRosterSnapshotComp final : public CSnapshotComp, public IHandleListOwner
{
public:
    // Sized to the roster's role records (none without a roster).
    CRosterSnapshotComp(CSnapObject *psnapobj, CRoster *proster);
    ~CRosterSnapshotComp() override = default;

    void Read(CBitReader &reader, const SDirtyBlock &block) override;
    void Write(CBitWriter &writer, const SDirtyBlock &block) override;
    void Capture() override;
    void Apply() override;
    const char *PszName() const override { return "CRosterSnapshotComp"; }
    void OnHandlesResolved(CHandleList *plist, const SAryHeader<CLo *> &aryObj) override;
    CLo *POwner() override;

    int CEntry() const { return m_aryentry.C(); }
    // The most entries a peer may send: the roster's role records.
    int CEntryMax() const { return m_cEntryMax; }

    // Owner side: each stores a changed value and marks its block due.
    void SetState(int i, int32_t state);
    void SetFlag(int i, uint8_t flag);
    void SetMemberId(int i, int32_t id);
    void SetArena(int32_t arena);

    CHandleList m_handles;
    CAry<SRosterSnapEntry> m_aryentry{MEMK_NetworkSnapshots};
    int32_t m_arena = 0;

private:
    CRoster *PRoster() const;
    void SizeEntries(int c);

    int32_t m_cEntryMax = 0;
};
