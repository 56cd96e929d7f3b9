#include "ne/world/rostersnapcomp.h"

#include "ne/character/step.h"
#include "ne/coop/snapobject.h"
#include "ne/core/bitstream.h"
#include "ne/core/scratchary.h"
#include "ne/object/rosterrole.h"
#include "ne/story/rostercomponent.h"
#include "ne/world/roster.h"

#include <vector>

namespace {

constexpr int kcbitSlotCount = 16;
constexpr int kcbitState = 2;
constexpr int kcbitArena = 2;

int CRoleRecordsOf(const CRoster *proster)
{
    const SRosterData *pdata = proster ? proster->PData() : nullptr;
    return pdata ? pdata->m_crolerec : 0;
}

} // namespace

CRosterSnapshotComp::CRosterSnapshotComp(CSnapObject *psnapobj, CRoster *proster)
    : CSnapshotComp(psnapobj, kcomptypeRoster, kcRosterSnapBlock, 0),
      m_handles(this, CRoleRecordsOf(proster)), m_cEntryMax(CRoleRecordsOf(proster))
{
    SizeEntries(m_cEntryMax);
    if (proster)
        m_arena = proster->m_arena;
}

CRoster *CRosterSnapshotComp::PRoster() const
{
    return m_psnapobj ? PRosterOf(m_psnapobj->m_pGameObject) : nullptr;
}

CLo *CRosterSnapshotComp::POwner()
{
    return PRoster();
}

void CRosterSnapshotComp::SizeEntries(int c)
{
    while (m_aryentry.C() < c)
        m_aryentry.Append(SRosterSnapEntry{});
    if (m_aryentry.C() > c)
        m_aryentry.m_c = c;
    if (m_handles.C() != c) {
        std::vector<int32_t> aid(size_t(c), -1);
        for (int i = 0; i < c && i < m_handles.C(); ++i)
            aid[size_t(i)] = m_handles.IdAt(i);
        SAryHeader<int32_t> ary{};
        ary.m_pv = aid.data();
        ary.m_c = c;
        m_handles.AssignIds(ary);
    }
}

void CRosterSnapshotComp::Capture()
{
    if (CEntry() == m_cEntryMax)
        return;
    const bool fEmpty = CEntry() == 0;
    SizeEntries(m_cEntryMax);
    if (fEmpty) {
        if (CRoster *proster = PRoster())
            m_arena = proster->m_arena;
    }
}

void CRosterSnapshotComp::Write(CBitWriter &writer, const SDirtyBlock &block)
{
    const uint32_t grf = block.GetBits();
    if (grf & kfRosterSnapCount)
        writer.WriteBits(uint32_t(CEntry()), kcbitSlotCount);
    if (grf & kfRosterSnapMembers)
        writer.WriteHandleList(m_handles);
    if (grf & kfRosterSnapStates) {
        for (const SRosterSnapEntry &entry : m_aryentry)
            writer.WriteBits(entry.m_state, kcbitState);
    }
    if (grf & kfRosterSnapFlags) {
        for (const SRosterSnapEntry &entry : m_aryentry)
            writer.WriteBits(entry.m_flag ? 1u : 0u, 1);
    }
    if (grf & kfRosterSnapArena)
        writer.WriteBits(uint32_t(m_arena + 1), kcbitArena);
}

void CRosterSnapshotComp::Read(CBitReader &reader, const SDirtyBlock &block)
{
    const uint32_t grf = block.GetBits();
    if (grf & kfRosterSnapCount) {
        const int c = int(reader.ReadBits(kcbitSlotCount));
        // A peer never has more slots than the definition has role records: anything more is
        // a damaged or hostile packet, and the rest of it cannot be trusted.
        if (reader.FBad() || c > m_cEntryMax) {
            reader.MarkBad();
            return;
        }
        m_aryentry.Free();
        for (int i = 0; i < c; ++i)
            m_aryentry.Append(SRosterSnapEntry{});
    }
    if (grf & kfRosterSnapMembers)
        m_handles.ReadFrom(reader);
    if (grf & kfRosterSnapStates) {
        for (SRosterSnapEntry &entry : m_aryentry) {
            const uint32_t state = reader.ReadBits(kcbitState);
            if (reader.FBad())
                return;
            entry.m_state = uint8_t(state);
        }
    }
    if (grf & kfRosterSnapFlags) {
        for (SRosterSnapEntry &entry : m_aryentry) {
            const uint32_t flag = reader.ReadBits(1);
            if (reader.FBad())
                return;
            entry.m_flag = flag != 0 ? 1 : 0;
        }
    }
    if (grf & kfRosterSnapArena) {
        const uint32_t v = reader.ReadBits(kcbitArena);
        if (reader.FBad())
            return;
        m_arena = int32_t(v) - 1;
    }
    if (!reader.FBad())
        m_grfChanged |= grf;
}

void CRosterSnapshotComp::Apply()
{
    Capture();
    const uint32_t grf = m_grfChanged;
    m_grfChanged = 0;
    CRoster *proster = PRoster();
    if (!proster)
        return;
    if (grf & kfRosterSnapMembers)
        m_handles.Refresh();
    if (grf & kfRosterSnapStates) {
        for (int i = 0; i < CEntry() && i < proster->CSlot(); ++i)
            proster->SetSlotState(proster->PRole(i), m_aryentry[i].m_state);
    }
    if ((grf & kfRosterSnapFlags) && proster->POwningComponent())
        RosterComponentOnFlagsChanged(proster->POwningComponent(), proster);
    if (grf & kfRosterSnapArena)
        proster->TakeArena(m_arena);
}

void CRosterSnapshotComp::OnHandlesResolved(CHandleList *, const SAryHeader<CLo *> &aryObj)
{
    CRoster *proster = PRoster();
    if (!proster)
        return;
    for (int i = 0; i < aryObj.C() && i < proster->CSlot(); ++i) {
        CRosterRole *prole = proster->PRole(i);
        CLo *plo = aryObj[i];
        if (plo == prole->PMember())
            continue;
        prole->SetMember(nullptr);
        CStep *pstep = plo && FClassIdIsA(plo->ClassId(), kcidStep) ? static_cast<CStep *>(plo) : nullptr;
        if (!pstep)
            continue;
        pstep->RosterEntrySet(prole);
        prole->SetMember(pstep);
        if (g_rostercastlinks.pfnPSpawnMemberForRole)
            g_rostercastlinks.pfnPSpawnMemberForRole(prole, 0, 1);
    }
    if (proster->POwningComponent())
        RosterComponentOnMembersChanged(proster->POwningComponent(), proster);
}

void CRosterSnapshotComp::SetState(int i, int32_t state)
{
    if (i < 0 || i >= CEntry() || m_aryentry[i].m_state == uint8_t(state))
        return;
    m_aryentry[i].m_state = uint8_t(state);
    MarkDirty(kfRosterSnapStates);
}

void CRosterSnapshotComp::SetFlag(int i, uint8_t flag)
{
    if (i < 0 || i >= CEntry() || m_aryentry[i].m_flag == flag)
        return;
    m_aryentry[i].m_flag = flag;
    MarkDirty(kfRosterSnapFlags);
}

void CRosterSnapshotComp::SetMemberId(int i, int32_t id)
{
    if (i < 0 || i >= m_handles.C() || m_handles.IdAt(i) == id)
        return;
    m_handles.Set(i, id);
    MarkDirty(kfRosterSnapMembers);
}

void CRosterSnapshotComp::SetArena(int32_t arena)
{
    if (arena == m_arena)
        return;
    m_arena = arena;
    MarkDirty(kfRosterSnapArena);
}
