#include "ne/environ/particlemeshdata.h"

#include "ne/file/texman.h"
#include "ne/reflect/classfactory.h"

QM_DEFINE_DATA_FACTORY(SParticleMeshData, kcidParticleMeshData)

void SParticleMeshData::PostLoad(SLoadable *pload)
{
    auto *pdata = static_cast<SParticleMeshData *>(pload);
    CMeshPart::SetUp(&pdata->m_part, pdata->m_ppackOwner);
    const uint64_t hash = pdata->m_part.m_hashMesh;
    pdata->m_fMeshHeld = hash != ~0ull && g_texman.m_mphashimesh.count(hash) != 0;
}
