#include "ne/ui/mapiconsetdata.h"

#include "ne/file/pack.h"
#include "ne/reflect/classfactory.h"

QM_DEFINE_DATA_FACTORY(SMapIconSetData, kcidMapIconSetData)
QM_DEFINE_DATA_FACTORY(SMapIconOverlaySetData, kcidMapIconOverlaySetData)

void RequestIconBatchTextures(const SMapIconBatchDef *pbatchdef, CPack *ppack)
{
    if (!pbatchdef)
        return;
    for (uint64_t hash : pbatchdef->m_ahashTexture)
        RequestTexmanResource(ppack, hash, kresIconTexture);
}

void SMapIconSetData::PostLoad(SLoadable *pload)
{
    auto *pdata = static_cast<SMapIconSetData *>(pload);
    for (const SMapIconVariant &variant : pdata->m_avariant)
        RequestIconBatchTextures(variant.m_pbatchdef, pdata->m_ppackOwner);
}

void SMapIconSetData::Activate(SLoadable *pload)
{
    SGlobSetDef::Activate(&static_cast<SMapIconSetData *>(pload)->m_globsetdef);
}
