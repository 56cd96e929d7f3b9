#include "ne/environ/terrainfocus.h"

#include "ne/environ/terrainresources.h"
#include "ne/reflect/classrec.h"

#include <algorithm>

STerrainFocusList g_aryTerrainFocus;

extern const uint32_t g_cbCTerrainFocusOverride = sizeof(CTerrainFocusOverride);

int32_t STerrainResources::AddFocus(const SVec4 &pos)
{
    int32_t id = g_aryTerrainFocus.idNext;
    if (id == -1)
        id = 0;
    g_aryTerrainFocus.idNext = id + 1;
    g_aryTerrainFocus.ary.push_back({id, pos.x, pos.y, pos.z});
    return id;
}

void STerrainResources::RemoveFocus(int32_t id)
{
    if (id == -1)
        return;
    auto &ary = g_aryTerrainFocus.ary;
    const auto it = std::find_if(ary.begin(), ary.end(), [id](const STerrainFocusEntry &e) { return e.id == id; });
    if (it != ary.end())
        ary.erase(it);
}

const float *PTerrainFocusPos()
{
    return g_aryTerrainFocus.ary.empty() ? nullptr : &g_aryTerrainFocus.ary.back().x;
}

bool FTerrainFocusPos(SVec4 *ppos)
{
    const float *afl = PTerrainFocusPos();
    if (!afl)
        return false;
    *ppos = {afl[0], afl[1], afl[2], 1.0f};
    return true;
}

CTerrainFocusOverride::CTerrainFocusOverride(const SVec4 &pos) : m_pos(pos)
{
    m_id = g_terrainres.AddFocus(pos);
}

CTerrainFocusOverride::~CTerrainFocusOverride()
{
    g_terrainres.RemoveFocus(m_id);
    m_id = -1;
}
