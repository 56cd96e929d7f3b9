#include "ne/btree/stunanimationmapdata.h"

#include "ne/reflect/classfactory.h"

QM_DEFINE_DATA_FACTORY(SStunAnimationMapData, kcidStunAnimationMapData)

void SStunAnimationMapData::ResolveClassIds(SLoadable *pload)
{
    auto *pdata = static_cast<SStunAnimationMapData *>(pload);
    for (int32_t i = 0; i < pdata->m_cresponse; ++i)
        pdata->m_aresponse[i].m_cond.ResolveEnumFixups();
    for (int32_t i = 0; i < pdata->m_ckind; ++i)
        pdata->m_akind[i].m_cond.ResolveEnumFixups();
}
