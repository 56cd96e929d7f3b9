#include "ne/online/safespawntable.h"

#include <cmath>

CSafeSpawnTable g_safespawntable;

bool CSafeSpawnTable::FindNear(const SVec4 &pos, SXform *pxf, float *pdist) const
{
    bool fFound = false;
    float distSqBest = 0.0f;
    for (const SXform &xf : m_axf) {
        const float dx = xf.row[3].x - pos.x, dy = xf.row[3].y - pos.y, dz = xf.row[3].z - pos.z;
        const float distSq = dx * dx + dy * dy + dz * dz;
        if (!fFound || distSq < distSqBest) {
            fFound = true;
            distSqBest = distSq;
            *pxf = xf;
        }
    }
    if (fFound)
        *pdist = std::sqrt(distSqBest);
    return fFound;
}
