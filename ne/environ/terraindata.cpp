#include "ne/environ/terraindata.h"

#include "ne/environ/terrainresources.h"
#include "ne/file/texman.h"
#include "ne/reflect/classfactory.h"

extern const uint32_t g_cbSTerrainData = sizeof(STerrainData);

void *PvCreateSTerrainData(void *)
{
    return PvCreateData<STerrainData>(kcidTerrainData);
}

void DestroySTerrainData(void *pv)
{
    DestroyData<STerrainData>(pv);
}

void STerrainData::OnLoaded(SLoadable *pload)
{
    auto *pdata = static_cast<STerrainData *>(pload);
    g_terrainres.BuildTileTable(pdata);
    g_texman.RegisterTerrainLayers(pdata);
}

void STerrainData::OnUnload(SLoadable *pload)
{
    auto *pdata = static_cast<STerrainData *>(pload);
    if (g_terrainres.m_pdataTerrain == pdata)
        g_terrainres.ClearTileTable();
    g_texman.UnregisterTerrainLayers(pdata);
}
