#include "ne/object/sodata.h"

#include "ne/reflect/classfactory.h"
#include "ne/render/globset.h"
#include "ne/render/meshpart.h"

QM_DEFINE_DATA_FACTORY(SSoData, kcidSoData)

void SSoData::PostLoad(SLoadable *pload)
{
    auto *pdata = static_cast<SSoData *>(pload);
    for (int32_t i = 0; pdata->m_apart && i < pdata->m_cPart; ++i)
        CMeshPart::SetUp(&pdata->m_apart[i], pdata->m_ppackOwner);
}

void SSoData::Activate(SLoadable *pload)
{
    SGlobSetDef::AddRefGeometry(static_cast<SSoData *>(pload)->m_pglobsetdef);
}

void SSoData::Deactivate(SLoadable *pload)
{
    auto *pdata = static_cast<SSoData *>(pload);
    SGlobSetDef::ReleaseGeometry(pdata->m_pglobsetdef);
    for (int32_t i = 0; pdata->m_apart && i < pdata->m_cPart; ++i)
        CMeshPart::ReleaseViews(&pdata->m_apart[i]);
}
