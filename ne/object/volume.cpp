#include "ne/object/volume.h"

#include "ne/math/xform.h"
#include "ne/reflect/classfactory.h"

#include <algorithm>
#include <cmath>

extern const uint32_t g_cbCVolume = sizeof(CVolume);

void *PvCreateCVolume(void *pvArena)
{
    return PvCreateBasic<CVolume>(pvArena);
}

void DestroyCVolume(void *pv)
{
    DeleteVirtualObject(pv);
}

SVec4 CVolume::ProjectPoint(const SVec4 &pos, SVec4 *pposSurface, SVec4 *pnormal) const
{
    SXform xform;
    GetMatWorld(xform);
    const SVec4 d = pos - xform.row[3];
    // Along each scaled axis: the point's coordinate and the box's half extent in world units.
    float aq[3], ah[3], aLen[3];
    SVec4 aAxis[3];
    for (int i = 0; i < 3; ++i) {
        const SVec4 axis = WithW(xform.row[i], 0.0f);
        aLen[i] = std::sqrt(Dot3(axis, axis));
        aAxis[i] = aLen[i] > 0.0f ? axis * (1.0f / aLen[i]) : SVec4{};
        aq[i] = Dot3(d, aAxis[i]);
        ah[i] = (&m_vecHalfExtents.x)[i] * aLen[i];
    }
    float aOut[3], distOutSq = 0.0f, distInMax = -INFINITY;
    int iAxisIn = 0;
    for (int i = 0; i < 3; ++i) {
        const float e = std::fabs(aq[i]) - ah[i];
        aOut[i] = std::max(e, 0.0f);
        distOutSq += aOut[i] * aOut[i];
        if (e > distInMax) {
            distInMax = e;
            iAxisIn = i;
        }
    }
    const float dist = distOutSq > 0.0f ? std::sqrt(distOutSq) : std::min(distInMax, 0.0f);

    float aSurface[3] = {aq[0], aq[1], aq[2]};
    SVec4 normal = {};
    if (distOutSq > 0.0f) {
        for (int i = 0; i < 3; ++i) {
            aSurface[i] = std::clamp(aq[i], -ah[i], ah[i]);
            normal = normal + aAxis[i] * ((aq[i] - aSurface[i]) / dist);
        }
    } else {
        const float sign = aq[iAxisIn] < 0.0f ? -1.0f : 1.0f;
        aSurface[iAxisIn] = sign * ah[iAxisIn];
        normal = aAxis[iAxisIn] * sign;
    }
    if (pposSurface) {
        SVec4 posSurface = WithW(xform.row[3], 1.0f);
        for (int i = 0; i < 3; ++i)
            posSurface = posSurface + aAxis[i] * aSurface[i];
        *pposSurface = posSurface;
    }
    if (pnormal)
        *pnormal = normal;
    return {dist, 0.0f, 0.0f, 0.0f};
}
