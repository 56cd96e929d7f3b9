#include "ne/anim/animset.h"
#include "ne/anim/clothrecord.h"
#include "ne/environ/particleemitterset.h"
#include "ne/nav/pathobstacle.h"
#include "ne/object/so.h"
#include "ne/object/sodata.h"
#include "ne/render/globset.h"
#include "ne/traverse/traversal.h"
#include "ne/world/spawnset.h"
#include "ne/world/worldmgr.h"

#include <algorithm>

// World-state groups of solid objects: parts of a model that follow the world state.

namespace {

template <class Fn> void ForEachRange(const SGroupRangeList &list, Fn fn)
{
    for (int32_t i = 0; i < list.m_crange; ++i) {
        const SGroupRange &range = list.m_arange[i];
        if (range.m_iBegin < range.m_iEnd)
            fn(int(range.m_iBegin), int(range.m_iEnd));
    }
}

} // namespace

void CSo::SetGroupElementsIn(const SGroupElements &elems, bool fAdd)
{
    // The order of adding and removing a group: globs, shapes, traversal entries, obstacle
    // cells, cloth, emitters, linked objects.
    if (m_pModelInstance) {
        ForEachRange(elems.m_globs, [this, fAdd](int iBegin, int iEnd) {
            m_pModelInstance->SetGlobsHidden(iBegin, iEnd, !fAdd);
            m_pModelInstance->RecomputeResourceRequests();
            RefreshDrawHooks();
        });
    }
    ForEachRange(elems.m_shapes,
                 [this, fAdd](int iBegin, int iEnd) { m_physSet.SetShapesEnabled(iBegin, iEnd, fAdd); });
    if (m_pTraversal) {
        ForEachRange(elems.m_traversal, [this, fAdd](int iBegin, int iEnd) {
            m_pTraversal->SetEntriesFlagged(iBegin, iEnd, !fAdd);
        });
    }
    if (m_pPathObstacle) {
        ForEachRange(elems.m_obstacle, [this, fAdd](int iBegin, int iEnd) {
            m_pPathObstacle->SetCellsBlocked(iBegin, iEnd, fAdd);
        });
    }
    if (m_pAnimSet && m_pAnimSet->m_pcloth) {
        if (fAdd)
            m_pAnimSet->m_pcloth->AddPieces(elems.m_grfCloth, elems.m_agrfCloth2);
        else
            m_pAnimSet->m_pcloth->RemovePieces(elems.m_grfCloth, elems.m_agrfCloth2);
    }
    if (m_pParticles) {
        ForEachRange(elems.m_particles, [this, fAdd](int iBegin, int iEnd) {
            m_pParticles->SetEmittersEnabled(iBegin, iEnd, fAdd);
        });
    }
    for (int32_t i = 0; i < elems.m_cidObject; ++i) {
        CLo *ploLinked = PGroupLinkedObject(m_pspawnOwner, elems.m_aidObject[i]);
        if (!ploLinked)
            continue;
        if (fAdd)
            ploLinked->RequestAdd();
        else
            ploLinked->RequestRemove();
    }
}

void CSo::SetGroupIn(const SGroupRecord &group, bool fAdd)
{
    SetGroupElementsIn({{&group.m_globs, 1},
                        {&group.m_shapes, 1},
                        {&group.m_traversal, 1},
                        {&group.m_obstacle, 1},
                        {&group.m_particles, 1},
                        group.m_grfCloth,
                        group.m_agrfCloth2,
                        group.m_aidObject,
                        group.m_cidObject},
                       fAdd);
    const int iEnd = std::min<int>(group.m_bits.m_iEnd, m_agrfRemovedGroups ? m_cRemovedGroupBits : 0);
    for (int iBit = group.m_bits.m_iBegin; iBit < iEnd; ++iBit) {
        const uint64_t grf = uint64_t(1) << (iBit & 63);
        if (fAdd)
            m_agrfRemovedGroups[iBit >> 6] &= ~grf;
        else
            m_agrfRemovedGroups[iBit >> 6] |= grf;
    }
}

void CSo::AddGroup(const SGroupRecord &group)
{
    SetGroupIn(group, true);
}

void CSo::RemoveGroup(const SGroupRecord &group)
{
    SetGroupIn(group, false);
}

void CSo::RefreshRemovedByWorldState()
{
    CLo::RefreshRemovedByWorldState();
    ApplyWorldStateGroups();
}

void CSo::ApplyWorldStateGroups()
{
    const SSoData *pdata = PModelData();
    if (!pdata || !pdata->m_aworldstategroup)
        return;
    for (int32_t iGroup = 0; iGroup < pdata->m_cWorldStateGroup; ++iGroup) {
        const SWorldStateGroup &group = pdata->m_aworldstategroup[iGroup];
        SetGroupElementsIn({group.m_globs, group.m_shapes, group.m_traversal, group.m_obstacle,
                            group.m_particles, group.m_grfCloth, group.m_agrfCloth2, group.m_aidObject,
                            group.m_cidObject},
                           !g_worldmgr.FIsRemovedByWorldState(group.m_key));
    }
}

void CSo::ApplyGroupWorldStates(const SGroupWorldState *aentry, int32_t centry)
{
    if (centry <= 0)
        return;
    const SSoData *pdata = PModelData();
    for (int32_t i = 0; i < centry; ++i) {
        const SGroupWorldState &entry = aentry[i];
        // A damaged definition may name a group its table lacks: that entry does nothing.
        if (!pdata || !pdata->m_agroup || entry.m_iGroup < 0 || entry.m_iGroup >= pdata->m_cGroup)
            continue;
        SetGroupIn(pdata->m_agroup[entry.m_iGroup], !g_worldmgr.FIsRemovedByWorldState(entry.m_idWorldState));
    }
    g_worldmgr.m_worldstatewatcher.Register(this);
}
