#include "ne/coop/replicationkind.h"

#include "ne/file/pack.h"
#include "ne/object/lo.h"
#include "ne/world/spawnset.h"

void DecideReplicationKind(CLo *plo)
{
    constexpr int32_t kcidAnchorAlways = 381;
    if (plo->ClassId() == kcidAnchorAlways) {
        plo->m_replicationMode = 1;
        return;
    }
    const CSpawnSet *pspawnset = PSpawnSetOfOwner(plo->m_pspawnOwner);
    if (!pspawnset || !pspawnset->m_ppack)
        return;
    // A member of a pack's static group is known to every machine through
    // the pack's manifest ordinal.
    if (plo->m_replicationMode == 0 || plo->m_replicationMode == 3)
        plo->m_replicationMode = pspawnset->m_ppack->m_iManifest != -1 ? 0 : -1;
}
