#include "ne/core/frameclock.h"
#include "ne/core/slotheap.h"
#include "ne/object/so.h"
#include "ne/phys/breakable.h"
#include "ne/phys/breaktimer.h"
#include "ne/phys/breakinstance.h"
#include "ne/phys/breaktable.h"
#include "ne/phys/slotheaps.h"
#include "ne/reflect/classfactory.h"
#include "ne/script/signalargs.h"
#include "ne/script/signalhub.h"
#include "ne/world/spawnset.h"

#include <cmath>

// Break graphs: a node breaks its parts and member objects after delays that grow with their
// distance from where the break began, and then the nodes linked to it.

QM_DEFINE_OBJECT_FACTORY(CBreakable)

namespace {

constexpr int32_t kclkGame = 0;
constexpr float kflBreakSpeedScale = 3500.0f;

// Demolishes a part of its object, or the whole object (part -1), when it fires.
class CCallbackDemolish final : public TBreakObjectTimer<g_slotheapCallbackDemolish>
{
public:
    void Fire() override
    {
        CSo *pso = static_cast<CSo *>(m_pso);
        if (!pso)
            return;
        if (m_iPart >= 0)
            pso->DemolishBreakPart(m_iPart, nullptr, 0);
        else
            pso->TriggerBreakEventSecondary(~0ull, nullptr, 0, 0);
    }

    int32_t m_iPart = -1;
};
static_assert(sizeof(CCallbackDemolish) <= 88);

float Distance3(const SVec4 &a, const SVec4 &b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void ScheduleDemolish(CSo *pso, int32_t iPart, float dtDelay)
{
    auto *ptimer = new CCallbackDemolish;
    if (!ptimer)
        return;
    TakeObjectRef(&ptimer->m_pso, pso);
    ptimer->m_iPart = iPart;
    InitWorldTimer(ptimer, TickBreakDue(dtDelay), kclkGame);
}

} // namespace

void CSo::BreakNode(int32_t iNode, const SVec4 &posOrigin)
{
    if (!m_pBreakInstance || iNode < 0 || size_t(iNode) >= m_pBreakInstance->m_afNodeBroken.size())
        return;
    if (m_pBreakInstance->m_afNodeBroken[size_t(iNode)])
        return;
    m_pBreakInstance->m_afNodeBroken[size_t(iNode)] = 1;
    const SBreakTable &table = *m_pBreakInstance->m_pdef;
    const SBreakNode &node = table.m_anode[iNode];
    const float speed = node.m_flSpeed * kflBreakSpeedScale;
    SXform xfWorld;
    GetMatWorld(xfWorld);
    for (int32_t i = 0; i < node.m_ciPart; ++i) {
        const int32_t iPart = node.m_aiPart[i];
        if (m_pBreakInstance->FPartBroken(iPart))
            continue;
        const float *afl = table.m_apart[iPart].m_aflPivot;
        const SVec4 pos = SXform::TransformPoint({afl[0], afl[1], afl[2], 1.0f}, xfWorld);
        ScheduleDemolish(this, iPart, node.m_dtBase + Distance3(pos, posOrigin) / speed);
    }
    for (int32_t i = 0; i < node.m_ciMember; ++i) {
        CLo *plo = PGroupLinkedObject(m_pspawnOwner, node.m_aiMember[i]);
        if (!FIsSo(plo) || static_cast<CSo *>(plo)->FIsDemolished())
            continue;
        CSo *psoMember = static_cast<CSo *>(plo);
        ScheduleDemolish(psoMember, -1, node.m_dtBase + Distance3(psoMember->GetPosWorld(), posOrigin) / speed);
    }
    for (int32_t i = 0; i < node.m_ciLinked; ++i) {
        // A linked node may end the object's breaks (a member's demolition may reach back).
        if (!m_pBreakInstance)
            return;
        BreakNode(node.m_aiLinked[i], posOrigin);
    }
}

void CSo::OnBreakPartChanged(int32_t iPart)
{
    if (!m_pBreakInstance || !m_pBreakInstance->PEntry(iPart))
        return;
    const int32_t iNode = m_pBreakInstance->m_pdef->m_apart[iPart].m_iNode;
    if (iNode >= 0)
        BreakNode(iNode, BreakPivotWorld(iPart));
}

void CSo::LinkBreakNodeObjects()
{
    if (!m_pBreakInstance)
        return;
    const SBreakTable &table = *m_pBreakInstance->m_pdef;
    for (int32_t iNode = 0; iNode < table.m_cnode; ++iNode) {
        const SBreakNode &node = table.m_anode[iNode];
        for (int32_t i = 0; i < node.m_ciMember; ++i) {
            // The link writes the breakable's own fields; members of other classes are left out.
            CLo *plo = PGroupLinkedObject(m_pspawnOwner, node.m_aiMember[i]);
            if (plo && plo->ClassId() == kcidBreakable && plo != this)
                static_cast<CBreakable *>(plo)->SetBreakParent(this, iNode);
        }
    }
}

CBreakable::~CBreakable()
{
    DropObjectRef(&m_pParentBreakable);
}

void CBreakable::SetBreakParent(CSo *psoParent, int32_t iNode)
{
    if (m_pParentBreakable != psoParent) {
        DropObjectRef(&m_pParentBreakable);
        TakeObjectRef(&m_pParentBreakable, psoParent);
    }
    m_iParentNode = iNode;
}

void CBreakable::OnBreakPartChanged(int32_t iPart)
{
    CSo::OnBreakPartChanged(iPart);
    if (!m_pBreakInstance || !m_pBreakInstance->PEntry(iPart))
        return;
    const SBreakTable &table = *m_pBreakInstance->m_pdef;
    if (!table.m_apart[iPart].m_fExcluded)
        Trigger();
    if (!m_pBreakInstance || !FIsDemolished())
        return;
    CSignalArgs args;
    args.AppendObject(this, kcidBreakable);
    FireSignal(&g_signalhub, ksignalBreakableDemolished, &args);
    args.Release();
    if (m_pParentBreakable)
        static_cast<CSo *>(m_pParentBreakable)->BreakNode(m_iParentNode, GetPosWorld());
}
