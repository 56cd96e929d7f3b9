#include "ne/object/regionmap.h"

#include "ne/reflect/classfactory.h"
#include "ne/world/worldmgr.h"

QM_DEFINE_OBJECT_FACTORY(CRegionMap)
QM_DEFINE_DATA_FACTORY(SRegionMapData, kcidRegionMapData)

namespace {

CRegionMap *s_pregionmapCur = nullptr; // weak; cleared by its despawn

} // namespace

CRegionMap *PRegionMapCurrent()
{
    return s_pregionmapCur;
}

const SRegionMapData *CRegionMap::PRegionMapData() const
{
    if (!m_pdata || !FClassIdIsA(m_pdata->m_cid, kcidRegionMapData))
        return nullptr;
    return static_cast<const SRegionMapData *>(m_pdata);
}

void CRegionMap::InitFromDefinition(const SSpawnArgs *pargs)
{
    CSo::InitFromDefinition(pargs);
    s_pregionmapCur = this;
}

void CRegionMap::Despawn()
{
    g_worldmgr.m_worldstatewatcher.Unregister(this);
    // A newer region map may have taken the role; only its holder gives it up.
    if (s_pregionmapCur == this)
        s_pregionmapCur = nullptr;
    CSo::Despawn();
}

void CRegionMap::ApplyWorldStateGroups()
{
    CSo::ApplyWorldStateGroups();
    if (const SRegionMapData *pdata = PRegionMapData())
        ApplyGroupWorldStates(pdata->m_agroupws, pdata->m_cgroupws);
}
