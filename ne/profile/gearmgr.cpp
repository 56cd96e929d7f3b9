#include "ne/profile/gearmgr.h"

#include "ne/profile/profiledata.h"
#include "ne/reflect/classfactory.h"

CGearManager g_gearmgr;

QM_DEFINE_DATA_FACTORY(SGearData, kcidGearData)

void SGearData::Activate(SLoadable *pload)
{
    g_gearmgr.OnDefinitionLoaded(static_cast<SGearData *>(pload));
}

void SGearData::Deactivate(SLoadable *pload)
{
    g_gearmgr.OnDefinitionUnloaded(static_cast<SGearData *>(pload));
}

void CGearManager::OnDefinitionLoaded(SGearData *pgeardata)
{
    if (pgeardata && pgeardata->m_geark >= 0 && pgeardata->m_geark < kcGeark)
        m_apgeardata[pgeardata->m_geark] = pgeardata;
}

void CGearManager::OnDefinitionUnloaded(const SGearData *pgeardata)
{
    if (pgeardata && pgeardata->m_geark >= 0 && pgeardata->m_geark < kcGeark &&
        m_apgeardata[pgeardata->m_geark] == pgeardata)
        m_apgeardata[pgeardata->m_geark] = nullptr;
}
static_assert(kcGeark == 336, "the gear table holds every gear kind");

int32_t g_cGearFramePass = 0;

void GearFramePass()
{
    ++g_cGearFramePass;
}
