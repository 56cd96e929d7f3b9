#include "ne/environ/terrainnodeloaded.h"

#include "ne/environ/terrainresources.h"
#include "ne/file/pack.h"
#include "ne/file/texman.h"
#include "ne/reflect/classfactory.h"

// The factory zeroes the record, so a tile extent starts cleared.
QM_DEFINE_DATA_FACTORY(STerrainNodeLoaded, kcidTerrainNodeLoaded)

void STerrainNodeLoaded::OnLoaded(SLoadable *pload)
{
    // A record linked in place holds whatever its pack's bytes held: it is in no streaming
    // list before this hook.
    static_cast<STerrainNodeLoaded *>(pload)->m_texpending.iInstance = -1;
    g_texman.ResolveTerrainNodeParts(static_cast<STerrainNodeLoaded *>(pload));
    if (pload->m_ppackOwner)
        g_terrainres.m_mapTileRecord[pload->m_ppackOwner->m_hashName] =
            static_cast<STerrainNodeLoaded *>(pload);
}

void STerrainNodeLoaded::OnUnload(SLoadable *pload)
{
    auto *prec = static_cast<STerrainNodeLoaded *>(pload);
    // A tile entry never keeps a record whose memory goes with its pack.
    g_texman.RemovePendingInstance(&prec->m_texpending);
    for (STerrainTileEntry &tile : g_terrainres.m_aryTile) {
        if (tile.prec == prec)
            tile.prec = nullptr;
    }
    if (!pload->m_ppackOwner)
        return;
    const auto it = g_terrainres.m_mapTileRecord.find(pload->m_ppackOwner->m_hashName);
    if (it != g_terrainres.m_mapTileRecord.end() && it->second == prec)
        g_terrainres.m_mapTileRecord.erase(it);
}
