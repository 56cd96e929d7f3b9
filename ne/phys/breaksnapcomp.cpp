#include "ne/phys/breaksnapcomp.h"

#include "ne/coop/netobjref.h"
#include "ne/coop/netsession.h"
#include "ne/coop/snapobject.h"
#include "ne/core/bitstream.h"
#include "ne/core/frameclock.h"
#include "ne/object/so.h"
#include "ne/phys/breakinstance.h"
#include "ne/phys/breaktable.h"
#include "ne/phys/breaktimer.h"
#include "ne/phys/slotheaps.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

constexpr int32_t kclkFrame = 2;
constexpr int32_t ktickNever = -14400;
constexpr int32_t kdtickApplyWait = 720; // half a second: receivers run a state this long after it arrived
constexpr int32_t ktickNone = std::numeric_limits<int32_t>::max();
constexpr int kcbitCount = 11;
constexpr int kcbitState = 4;
constexpr uint32_t kgrfCount = 0x1;
constexpr uint32_t kgrfOwner = 0x2;

int32_t TickFrameNow()
{
    return g_frameclock.m_aclk[kclkFrame].m_tick;
}

int32_t TickApplyDue(int32_t tickArrived)
{
    return int32_t(std::min<int64_t>(int64_t(tickArrived) + kdtickApplyWait, ktickNone));
}

} // namespace

// Runs the component's apply again once the earliest waiting state is due.
class CBreakSnapshotComp::CCallbackFlush final : public TBreakObjectTimer<g_slotheapBreakSnapshotFlush>
{
public:
    void Fire() override
    {
        CBreakSnapshotComp *pcomp = m_pcomp;
        if (!m_pso || !pcomp)
            return;
        referrers.Remove(&pcomp->m_pflush);
        pcomp->m_pflush = nullptr;
        pcomp->Apply();
    }

    CBreakSnapshotComp *m_pcomp = nullptr;
};
static_assert(sizeof(CBreakSnapshotComp::CCallbackFlush) <= 88);

CBreakSnapshotComp::CBreakSnapshotComp(CSnapObject *psnapobj)
    : CSnapshotComp(psnapobj, kcomptypeBreakable, 32, 0)
{
}

CBreakSnapshotComp::~CBreakSnapshotComp()
{
    if (m_pflush)
        CancelWorldTimer(m_pflush);
    DropObjectRef(&m_pDamageOwner);
}

CSo *CBreakSnapshotComp::PSoOwner() const
{
    CLo *plo = m_psnapobj ? m_psnapobj->m_pGameObject : nullptr;
    return plo && FIsSo(plo) ? static_cast<CSo *>(plo) : nullptr;
}

int32_t CBreakSnapshotComp::TickFlushDue() const
{
    return m_pflush ? m_pflush->tickDue : ktickNone;
}

void CBreakSnapshotComp::SetPartState(int32_t iPart, int32_t iState)
{
    if (iPart < 0 || iPart >= kcBreakSnapPartMax)
        return;
    uint32_t grf = GrfPart(iPart);
    if (size_t(iPart) >= m_aentry.size()) {
        m_aentry.resize(size_t(iPart) + 1, SEntry{0, ktickNever});
        grf |= kgrfCount;
    }
    m_aentry[size_t(iPart)] = SEntry{iState, ktickNever};
    MarkDirty(grf);
}

void CBreakSnapshotComp::SetDamageOwner(CBasic *pOwner)
{
    if (m_pDamageOwner != pOwner) {
        DropObjectRef(&m_pDamageOwner);
        TakeObjectRef(&m_pDamageOwner, pOwner);
    }
    MarkDirty(kgrfOwner);
}

void CBreakSnapshotComp::Write(CBitWriter &writer, const SDirtyBlock &block)
{
    if (!block.FGet(m_type))
        return;
    const uint32_t grf = block.GetBits();
    const int32_t centry = std::min<int32_t>(int32_t(m_aentry.size()), kcBreakSnapPartMax);
    if (grf & kgrfCount)
        writer.WriteBits(uint32_t(centry), kcbitCount);
    if (grf & kgrfOwner) {
        const uint32_t id = m_pDamageOwner ? NetIdOf(static_cast<CLo *>(m_pDamageOwner)) : ~0u;
        writer.WriteBits(id == ~0u ? 1 : 0, 1);
        if (id != ~0u)
            writer.WriteBits(id + 1, 32);
    }
    for (int32_t i = 0; i < centry; ++i) {
        if (grf & GrfPart(i))
            writer.WriteBits(uint32_t(std::clamp(m_aentry[size_t(i)].m_iState, 0, kiBreakSnapStateMax)), kcbitState);
    }
}

void CBreakSnapshotComp::Read(CBitReader &reader, const SDirtyBlock &block)
{
    if (!block.FGet(m_type))
        return;
    const uint32_t grf = block.GetBits();
    if (grf & kgrfCount) {
        // The count is the break table's on every machine: only the first one sizes the entries.
        const uint32_t c = reader.ReadBits(kcbitCount);
        if (m_aentry.empty())
            m_aentry.assign(c, SEntry{0, ktickNever});
    }
    if (grf & kgrfOwner) {
        CLo *ploOwner = nullptr;
        if (reader.ReadBits(1) == 0) {
            const int32_t id = NetReadObjId(reader);
            ploOwner = id == -1 ? nullptr : PObjectByNetId(uint32_t(id));
        }
        if (ploOwner != m_pDamageOwner) {
            DropObjectRef(&m_pDamageOwner);
            TakeObjectRef(&m_pDamageOwner, ploOwner);
        }
    }
    const int32_t tickNow = TickFrameNow();
    for (size_t i = 0; i < m_aentry.size(); ++i) {
        if (!(grf & GrfPart(int32_t(i))))
            continue;
        const int32_t iState = int32_t(reader.ReadBits(kcbitState));
        if (iState != m_aentry[i].m_iState)
            m_aentry[i] = SEntry{iState, tickNow};
    }
    m_grfChanged |= grf;
}

void CBreakSnapshotComp::Capture()
{
    m_aentry.clear();
    const CSo *pso = PSoOwner();
    if (!pso || !pso->m_pBreakInstance)
        return;
    const int32_t tickNow = TickFrameNow();
    for (const SBreakPartEntry &entry : pso->m_pBreakInstance->m_aentry)
        m_aentry.push_back(SEntry{entry.m_iState, tickNow});
}

void CBreakSnapshotComp::ApplyAll()
{
    for (size_t i = 0; i < m_aentry.size(); ++i) {
        // A break may take the object away; the rest has nothing to act on.
        CSo *pso = PSoOwner();
        if (!pso)
            break;
        pso->AdvanceBreakPartTo(int32_t(i), m_aentry[i].m_iState, nullptr, 0);
    }
    m_grfChanged = 0;
}

void CBreakSnapshotComp::Apply()
{
    CSo *pso = PSoOwner();
    if (!pso || !pso->m_pBreakInstance)
        return;
    if (pso->m_pBreakInstance->m_pDamageOwner != m_pDamageOwner)
        pso->SetBreakableDamageOwner(static_cast<CLo *>(m_pDamageOwner));

    int32_t tickNext = ktickNone;
    for (size_t i = 0; i < m_aentry.size(); ++i) {
        pso = PSoOwner();
        const SBreakPartEntry *ppart = pso && pso->m_pBreakInstance ? pso->m_pBreakInstance->PEntry(int32_t(i)) : nullptr;
        if (!ppart)
            break;
        const SEntry entry = m_aentry[i];
        if (entry.m_iState == ppart->m_iState)
            continue;
        const int32_t tickDue = TickApplyDue(entry.m_tick);
        if (TickFrameNow() < tickDue)
            tickNext = std::min(tickNext, tickDue);
        else
            pso->AdvanceBreakPartTo(int32_t(i), entry.m_iState, nullptr, 0);
    }

    if (tickNext == TickFlushDue())
        return;
    if (m_pflush) {
        CancelWorldTimer(m_pflush);
        m_pflush = nullptr;
    }
    pso = PSoOwner();
    if (tickNext == ktickNone || !pso)
        return;
    auto *pflush = new CCallbackFlush;
    if (!pflush)
        return;
    TakeObjectRef(&pflush->m_pso, pso);
    pflush->m_pcomp = this;
    InitWorldTimer(pflush, tickNext, kclkFrame);
    pflush->referrers.Add(&m_pflush);
    m_pflush = pflush;
}

CBreakSnapshotComp *PBreakSnapshotCompOwned(CSo *pso)
{
    if (!pso || !pso->m_psnapobj || pso->m_psnapobj->m_idMachineOwner != PNetSession()->m_idMachineLocal)
        return nullptr;
    return static_cast<CBreakSnapshotComp *>(pso->m_psnapobj->PComp(kcomptypeBreakable));
}
