#include "ne/scene/iblprobedata.h"

#include "ne/file/pack.h"
#include "ne/reflect/classfactory.h"

namespace {

constexpr int32_t kresCubeMap = 9;

} // namespace

QM_DEFINE_DATA_FACTORY(SIblProbeData, kcidIblProbeData)

void SIblProbeData::RequestCube(SLoadable *pload)
{
    const auto *pdata = static_cast<const SIblProbeData *>(pload);
    if (pdata->m_hashCube != ~0ull)
        RequestTexmanResource(pdata->m_ppackOwner, pdata->m_hashCube, kresCubeMap);
}
