#include "ne/profile/gearmgr.h"

#include "ne/profile/profiledata.h"

CGearManager g_gearmgr;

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
