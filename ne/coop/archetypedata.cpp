#include "ne/coop/archetypedata.h"

#include "ne/profile/profiledata.h"
#include "ne/reflect/classfactory.h"

namespace {

const SSagewindArchetypeData *s_apdataArchetype[kcSgwArchetype] = {};

bool FValidArchetype(int32_t sgwarchk)
{
    return sgwarchk >= 0 && sgwarchk < kcSgwArchetype;
}

} // namespace

QM_DEFINE_DATA_FACTORY(SSagewindArchetypeData, kcidSagewindArchetypeData)

void SSagewindArchetypeData::Activate(SLoadable *pload)
{
    const auto *pdata = static_cast<const SSagewindArchetypeData *>(pload);
    if (FValidArchetype(pdata->m_sgwarchk))
        s_apdataArchetype[pdata->m_sgwarchk] = pdata;
}

void SSagewindArchetypeData::Deactivate(SLoadable *pload)
{
    const auto *pdata = static_cast<const SSagewindArchetypeData *>(pload);
    if (FValidArchetype(pdata->m_sgwarchk) && s_apdataArchetype[pdata->m_sgwarchk] == pdata)
        s_apdataArchetype[pdata->m_sgwarchk] = nullptr;
}

const SSagewindArchetypeData *PSagewindArchetypeData(int32_t sgwarchk)
{
    return FValidArchetype(sgwarchk) ? s_apdataArchetype[sgwarchk] : nullptr;
}
