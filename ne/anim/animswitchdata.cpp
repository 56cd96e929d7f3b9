#include "ne/anim/animswitchdata.h"

#include "ne/reflect/classfactory.h"

QM_DEFINE_DATA_FACTORY(SAnimSwitchData, kcidAnimSwitchData)

void SAnimSwitchData::OnLoaded(SLoadable *pload)
{
    auto *pdata = static_cast<SAnimSwitchData *>(pload);
    for (int32_t i = 0; i < pdata->m_rules.m_c; ++i)
        pdata->m_rules.m_a[i].m_cond.ResolveEnumFixups();
    for (int32_t i = 0; i < pdata->m_conditions.m_c; ++i)
        pdata->m_conditions.m_a[i].m_cond.ResolveEnumFixups();
}
