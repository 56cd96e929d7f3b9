#include "ne/anim/animation.h"
#include "ne/object/so.h"
#include "ne/phys/xp.h"
#include "ne/world/worldmgr.h"

namespace {

constexpr float kuNoHit = 1.5f; // the batch answers 2.0 for a segment that hits nothing

SVec4 PosPlaced(const SXform &xform, const SAnimPathPoint &point)
{
    return SXform::TransformPoint({point.x, point.y, point.z, 1.0f}, xform);
}

} // namespace

bool SAnimPathData::FIsPathBlocked(const SAnimPathData *pdata, const CXo *pxoOwner,
                                   const SRaySetFilter *pfilter, float *pparamHit)
{
    if (!pdata || pdata->cPoint < 2)
        return true;
    // A solving object places its path by its root; other objects by their world matrix.
    SXform xform = g_xformIdentity;
    if (const CXoSolve *pxos = PXoSolve(pxoOwner))
        xform = pxos->m_xformRoot;
    else if (pxoOwner)
        pxoOwner->GetMatWorld(xform);
    for (int i = 1; i < pdata->cPoint; ++i) {
        const SAnimPathPoint &pointA = pdata->apoint[i - 1];
        const SAnimPathPoint &pointB = pdata->apoint[i];
        const SRaySegment seg = {PosPlaced(xform, pointA), PosPlaced(xform, pointB)};
        float u = 2.0f;
        g_worldmgr.m_xp.CastRayBatch(1, &seg, pfilter, &u);
        if (u < kuNoHit) {
            if (pparamHit)
                *pparamHit = pointA.param + (pointB.param - pointA.param) * u;
            return true;
        }
    }
    return false;
}
