#include "ne/environ/terraindata.h"

#include "ne/environ/terrainresources.h"
#include "ne/file/texman.h"
#include "ne/reflect/classfactory.h"

QM_DEFINE_DATA_FACTORY(STerrainData, kcidTerrainData)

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
    g_terrainres.ResetNearby();
    g_texman.UnregisterTerrainLayers(pdata);
}
