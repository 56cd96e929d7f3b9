#include "ne/gadget/gadgetdata.h"

#include "ne/anim/animdatareftable.h"
#include "ne/reflect/classfactory.h"

QM_DEFINE_DATA_FACTORY(SGadgetData, kcidGadgetData)

void SGadgetData::Activate(SLoadable *pload)
{
    auto *pdata = static_cast<SGadgetData *>(pload);
    for (int32_t i = 0; i < pdata->m_abilities.m_c; ++i)
        pdata->m_abilities.m_a[i].m_cond.ResolveEnumFixups();
    for (int32_t i = 0; i < pdata->m_filters.m_c; ++i)
        pdata->m_filters.m_a[i].m_cond.ResolveEnumFixups();
    for (int32_t i = 0; i < pdata->m_transitions.m_c; ++i)
        pdata->m_transitions.m_a[i].m_cond.ResolveEnumFixups();
}

void SGadgetData::Deactivate(SLoadable *pload)
{
    CAnimDataRefTableMap::Remove(pload);
}
