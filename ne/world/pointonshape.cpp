#include "ne/math/bounds.h"
#include "ne/reflect/classrec.h"
#include "ne/world/shape.h"

// The shape natives: one curve query each, into a new point. Fields a query does not give stay
// zero. A shape without a set curve gives a point at nothing but the shape.

namespace {

CPointOnShape *PPointNew(CShape *pshape)
{
    CPointOnShape *ppt = new CPointOnShape();
    ppt->refcount = 1;
    ppt->SetShape(pshape);
    return ppt;
}

bool FHasCurve(const CShape *pshape)
{
    return pshape && pshape->m_curve.FIsSet() && pshape->m_curve.count > 0;
}

// Position, direction, parameter and arc length at u.
CPointOnShape *PPointAtU(CShape *pshape, float u)
{
    CPointOnShape *ppt = PPointNew(pshape);
    if (!FHasCurve(pshape))
        return ppt;
    CCurve &curve = pshape->m_curve;
    ppt->m_u = curve.ClampTime(u);
    curve.Evaluate(ppt->m_u, &ppt->m_pos, &ppt->m_normal, nullptr);
    ppt->m_s = curve.DistanceAtTime(ppt->m_u);
    return ppt;
}

} // namespace

CPointOnShape::~CPointOnShape()
{
    SetShape(nullptr);
}

void CPointOnShape::SetShape(CShape *pshape)
{
    SetTrackedRef(reinterpret_cast<CBasic **>(&m_pshape), pshape);
}

CPointOnShape *PPointFromU(CShape *pshape, float u)
{
    return PPointAtU(pshape, u);
}

CPointOnShape *PPointBegin(CShape *pshape)
{
    return PPointAtU(pshape, FHasCurve(pshape) ? pshape->m_curve.keys[0].time : 0.0f);
}

CPointOnShape *PPointEnd(CShape *pshape)
{
    return PPointAtU(pshape, FHasCurve(pshape) ? pshape->UMax() : 0.0f);
}

CPointOnShape *PPointFromS(CShape *pshape, float s)
{
    return PPointAtU(pshape, FHasCurve(pshape) ? pshape->m_curve.TimeAtDistance(s) : 0.0f);
}

CPointOnShape *PPointAtDistanceFromU(CShape *pshape, float u, float d)
{
    CPointOnShape *ppt = PPointNew(pshape);
    if (FHasCurve(pshape))
        pshape->m_curve.AdvanceByDistance(u, d, &ppt->m_pos, &ppt->m_normal, &ppt->m_u, &ppt->m_s);
    return ppt;
}

CPointOnShape *PPointClosestAll(CShape *pshape, const SVec4 &p)
{
    CPointOnShape *ppt = PPointNew(pshape);
    if (FHasCurve(pshape))
        pshape->m_curve.ClosestPointCoarse(p, nullptr, &ppt->m_pos, &ppt->m_normal, &ppt->m_u, &ppt->m_s);
    return ppt;
}

CPointOnShape *PPointClosestFromU(CShape *pshape, const SVec4 &p, float u)
{
    CPointOnShape *ppt = PPointNew(pshape);
    if (FHasCurve(pshape))
        pshape->m_curve.ClosestPointFrom(p, u, nullptr, &ppt->m_pos, &ppt->m_normal, &ppt->m_u, &ppt->m_s);
    return ppt;
}

CPointOnShape *PPointClosestToLineSegmentAll(CShape *pshape, const SVec4 &a, const SVec4 &b)
{
    CPointOnShape *ppt = PPointNew(pshape);
    if (FHasCurve(pshape))
        pshape->m_curve.NearestApproachToSegment(a, b, &ppt->m_pos, &ppt->m_u, &ppt->m_s);
    return ppt;
}

CPointOnShape *PPointFurthestInSphere(CShape *pshape, const SVec4 &centre, float radius)
{
    CPointOnShape *ppt = PPointNew(pshape);
    if (FHasCurve(pshape)) {
        const SSphere sphere(centre.x, centre.y, centre.z, radius);
        pshape->m_curve.LastPointInSphere(sphere, &ppt->m_pos, &ppt->m_u, &ppt->m_s);
    }
    return ppt;
}
