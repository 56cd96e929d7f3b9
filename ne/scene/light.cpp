#include "ne/scene/light.h"

#include "ne/reflect/classfactory.h"

extern const uint32_t g_cbCLight = sizeof(CLight);

void *PvCreateCLight(void *pvArena)
{
    return PvCreateBasic<CLight>(pvArena);
}

void DestroyCLight(void *pv)
{
    DeleteVirtualObject(pv);
}

QM_DEFINE_DATA_FACTORY(SLightData, kcidLightData)

void SLightData::Activate(SLoadable *pload)
{
    SGlobSetDef::Activate(&static_cast<SLightData *>(pload)->m_globsetdef);
}

const SLightData *CLight::PLightData() const
{
    return m_pdata && FClassIdIsA(m_pdata->m_cid, kcidLightData) ? static_cast<const SLightData *>(m_pdata)
                                                                 : nullptr;
}

void UpdateFresnelStrengthRemap()
{
    // The remap lands in the light constants, which no pass reads yet.
}
