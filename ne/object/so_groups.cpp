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
        const bool fAdd = !g_worldmgr.FIsRemovedByWorldState(group.m_key);
        // The order of adding and removing a named object group: globs, shapes, traversal
        // entries, obstacle cells, cloth, emitters, linked objects.
        if (m_pModelInstance) {
            ForEachRange(group.m_globs, [this, fAdd](int iBegin, int iEnd) {
                m_pModelInstance->SetGlobsHidden(iBegin, iEnd, !fAdd);
                m_pModelInstance->RecomputeResourceRequests();
                RefreshDrawHooks();
            });
        }
        ForEachRange(group.m_shapes,
                     [this, fAdd](int iBegin, int iEnd) { m_physSet.SetShapesEnabled(iBegin, iEnd, fAdd); });
        if (m_pTraversal) {
            ForEachRange(group.m_traversal, [this, fAdd](int iBegin, int iEnd) {
                m_pTraversal->SetEntriesFlagged(iBegin, iEnd, !fAdd);
            });
        }
        if (m_pPathObstacle) {
            ForEachRange(group.m_obstacle, [this, fAdd](int iBegin, int iEnd) {
                m_pPathObstacle->SetCellsBlocked(iBegin, iEnd, fAdd);
            });
        }
        if (m_pAnimSet && m_pAnimSet->m_pcloth) {
            if (fAdd)
                m_pAnimSet->m_pcloth->AddPieces(group.m_grfCloth, group.m_agrfCloth2);
            else
                m_pAnimSet->m_pcloth->RemovePieces(group.m_grfCloth, group.m_agrfCloth2);
        }
        if (m_pParticles) {
            ForEachRange(group.m_particles, [this, fAdd](int iBegin, int iEnd) {
                m_pParticles->SetEmittersEnabled(iBegin, iEnd, fAdd);
            });
        }
        for (int32_t i = 0; i < group.m_cidObject; ++i) {
            CLo *ploLinked = PGroupLinkedObject(m_pspawnOwner, group.m_aidObject[i]);
            if (!ploLinked)
                continue;
            if (fAdd)
                ploLinked->RequestAdd();
            else
                ploLinked->RequestRemove();
        }
    }
}
