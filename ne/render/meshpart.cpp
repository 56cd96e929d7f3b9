#include "ne/render/meshpart.h"

#include "ne/file/pack.h"
#include "ne/render/gpubuffer.h"

#include <cstring>

void CMeshPart::SetUp(CMeshPart *ppart, CPack *ppack)
{
    if (!ppart)
        return;
    RebuildViews(ppart);
    if (ppart->m_hashMesh != ~0ull)
        RequestTexmanResource(ppack, ppart->m_hashMesh, kresMeshPart);
}

void CMeshPart::RebuildViews(CMeshPart *ppart)
{
    if (!ppart)
        return;
    for (int i = 0; i < kcMeshPartBuffer; ++i) {
        const SMeshPartSource &src = ppart->m_asrc[i];
        CGpuBuffer *pbuf = &ppart->m_abuf[i];
        pbuf->Release();
        if (!src.m_pv || src.m_cElement == 0 || src.m_cbStride == 0)
            continue;
        pbuf->CreateWithData(src.m_pv, src.m_cbStride, src.m_cElement, kgrfMeshPartView);
    }
}

void CMeshPart::ReleaseViews(CMeshPart *ppart)
{
    if (!ppart)
        return;
    for (int i = kcMeshPartBuffer - 1; i >= 0; --i)
        ppart->m_abuf[i].Release();
}
