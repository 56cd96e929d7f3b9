#include "ne/object/objectimposters.h"

#include "ne/reflect/classfactory.h"
#include "ne/world/worldmgr.h"

QM_DEFINE_OBJECT_FACTORY(CObjectImposters)
QM_DEFINE_DATA_FACTORY(SObjectImpostersData, kcidObjectImpostersData)

void CObjectImposters::Despawn()
{
    g_worldmgr.m_worldstatewatcher.Unregister(this);
    CSo::Despawn();
}

void CObjectImposters::ApplyWorldStateGroups()
{
    CSo::ApplyWorldStateGroups();
    if (m_pdata && FClassIdIsA(m_pdata->m_cid, kcidObjectImpostersData)) {
        const auto *pdata = static_cast<const SObjectImpostersData *>(m_pdata);
        ApplyGroupWorldStates(pdata->m_agroupws, pdata->m_cgroupws);
    }
}
