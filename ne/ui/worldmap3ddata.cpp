#include "ne/ui/worldmap3ddata.h"

#include "ne/reflect/classfactory.h"
#include "ne/ui/mapiconsetdata.h"

QM_DEFINE_DATA_FACTORY(SWorldMap3dData, kcidWorldMap3dData)

void SWorldMap3dData::PostLoad(SLoadable *pload)
{
    auto *pdata = static_cast<SWorldMap3dData *>(pload);
    for (const SMapIconBatchDef *pbatchdef : pdata->m_apbatchdef)
        RequestIconBatchTextures(pbatchdef, pdata->m_ppackOwner);
}
