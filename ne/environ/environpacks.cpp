#include "ne/environ/environpacks.h"

#include "ne/environ/terrain.h"
#include "ne/file/packindexmap.h"
#include "ne/file/packpager.h"
#include "ne/world/worldmgr.h"

int32_t g_nEnvironBusy = 0;

namespace {

CPackIndexMap s_mappack;

} // namespace

int32_t EnvironPackIndex(uint64_t hashPack)
{
    return s_mappack.Find(hashPack);
}

void SetEnvironPackIndex(uint64_t hashPack, int32_t index)
{
    s_mappack.Set(hashPack, index);
}

void ClearEnvironPacks()
{
    s_mappack.Clear();
}

bool FEnvironPackReady(int32_t index)
{
    const CTerrain *pterrain = g_pterrain;
    if (!pterrain || index < 0 || index >= pterrain->m_cNode)
        return true;
    return pterrain->FTileResident(index);
}

void InsertWorldBasePackRequest()
{
    CWorldManager &world = g_worldmgr;
    if (world.m_preqWorld && !world.CurrentWorldName().FEmpty())
        g_packpager.InsertReq(world.m_preqWorld);
}
