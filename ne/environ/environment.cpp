#include "ne/environ/environment.h"

#include "ne/math/vec.h"

CEnvironment g_environment;

int32_t CEnvironment::RegionAt(const SVec4 &pos)
{
    const int32_t id = m_idNext;
    m_idNext = m_idNext == INT32_MAX ? 0 : m_idNext + 1;
    m_aregion.Append(SRegion{id, {pos.x, pos.y, pos.z}});
    return id;
}

void CEnvironment::RemoveRegion(int32_t id)
{
    for (int i = 0; i < m_aregion.C(); ++i) {
        if (m_aregion[i].id == id) {
            m_aregion.RemoveAt(i);
            return;
        }
    }
}
