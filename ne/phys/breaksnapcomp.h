#pragma once

#include "ne/coop/snapshotcomp.h"

#include <cstdint>
#include <vector>

class CBasic;
class CSo;


// The most parts and the highest state the wire carries (an 11-bit count, 4-bit states).
constexpr int32_t kcBreakSnapPartMax = 2047;
constexpr int32_t kiBreakSnapStateMax = 15;

// The break states and damage owner of a replicated breakable. The owning machine writes the
// entries as its parts move; receivers store what arrives with its arrival tick and run the same
// transitions half a second later, so that the commands play on every machine. Main thread.
//
// Changed-field bits: bit 0 the part count, bit 1 the damage owner, bit i mod 30 + 2 part i
// (parts i and i + 30 share a bit).
class CBreakSnapshotComp final : public CSnapshotComp
{
public:
    struct SEntry
    {
        int32_t m_iState;
        int32_t m_tick; // -14400 on the owner; on receivers the clock-2 tick of arrival
    };

    class CCallbackFlush;

    explicit CBreakSnapshotComp(CSnapObject *psnapobj);
    // Cancels a pending flush and lets go of the damage owner.
    ~CBreakSnapshotComp() override;

    void Read(CBitReader &reader, const SDirtyBlock &block) override;
    void Write(CBitWriter &writer, const SDirtyBlock &block) override;
    // One entry per part of the owner's break instance, stamped with the current clock-2 tick.
    void Capture() override;
    // Stores the damage owner, and runs every entry whose wait has passed; the rest wait for
    // a flush timer at the earliest due tick.
    void Apply() override;
    // Every entry at once, then the changed fields are cleared.
    void ApplyAll() override;
    const char *PszName() const override { return "CBreakSnapshotComp"; }

    // Owner side: a part moved to a state, or the damage owner changed.
    void SetPartState(int32_t iPart, int32_t iState);
    void SetDamageOwner(CBasic *pOwner);

    // The bit a part's changes go under.
    static uint32_t GrfPart(int32_t iPart) { return 1u << (iPart % 30 + 2); }
    // The due tick of the pending flush; the largest tick when none.
    int32_t TickFlushDue() const;

    CSo *PSoOwner() const;

    std::vector<SEntry> m_aentry;
    CCallbackFlush *m_pflush = nullptr; // weak
    CBasic *m_pDamageOwner = nullptr;       // weak
};

// The object's break component when this machine owns its replication record; else null.
CBreakSnapshotComp *PBreakSnapshotCompOwned(CSo *pso);
