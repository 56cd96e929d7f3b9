#include "ne/profile/gearmgr.h"

#include "ne/profile/profiledata.h"
#include "ne/reflect/classfactory.h"

CGearManager g_gearmgr;

extern const uint32_t g_cbSGearData = sizeof(SGearData);

void *PvCreateSGearData(void *)
{
    return PvCreateData<SGearData>(kcidGearData);
}

void DestroySGearData(void *pv)
{
    DestroyData<SGearData>(pv);
}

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
