#include "ne/environ/terrain.h"
#include "ne/math/closest.h"
#include "ne/math/physhit.h"
#include "ne/math/planetests.h"
#include "ne/phys/physshape.h"

#include <cfloat>
#include <cstring>

namespace {

constexpr float kflNoHit = 3.4028235e38f;

bool FRoundKind(physshapek kind)
{
    return kind == PHYSSHAPEK_Sphere || kind == PHYSSHAPEK_Ellipsoid;
}

// The unit sphere at the origin, in a frame's space.
const SSphere s_sphereUnit(0.0f, 0.0f, 0.0f, 1.0f);

int CastUnitSphere(const SPhysShapeData &data, const SXform &m, const SVec4 &start, const SVec4 &end,
                   int cHitMax, SPhysHit *aHit)
{
    SXform frame, frameInverse;
    data.GetLocalMatrix(m, frame);
    SXform::Inverse(frameInverse, frame);
    const SVec4 s = WithW(SXform::TransformPoint(start, frameInverse), 1.0f);
    const SVec4 e = WithW(SXform::TransformPoint(end, frameInverse), 1.0f);
    const int cHit = SegmentSphereContact(s_sphereUnit, s, e, cHitMax > 0 ? 1 : 0, aHit);
    if (cHit == 0)
        return 0;
    aHit[0].iEntry = -1;
    aHit[0].iExit = -1;
    SXform::TransformPoints(frame, 1, aHit);
    return 1;
}

} // namespace

int SPhysShapeData::CastSegment(const SXform &m, const SVec4 &start, const SVec4 &end, int cHitMax,
                                SPhysHit *aHit) const
{
    const physshapek kind = Kind();
    if (FRoundKind(kind))
        return CastUnitSphere(*this, m, start, end, cHitMax, aHit);
    if (kind == PHYSSHAPEK_Terrain)
        return CastTerrainSegment(m, start, end, cHitMax, aHit);
    return CastMeshSegment(m, start, end, cHitMax, aHit);
}

int SPhysShapeData::CastMeshSegment(const SXform &m, const SVec4 &start, const SVec4 &end, int cHitMax,
                                    SPhysHit *aHit) const
{
    if (iBspRoot < 0 || cHitMax <= 0)
        return 0;
    SXform mInverse;
    SXform::Inverse(mInverse, m);
    const SVec4 s = WithW(SXform::TransformPoint(start, mInverse), 1.0f);
    const SVec4 e = WithW(SXform::TransformPoint(end, mInverse), 1.0f);
    const int cHit = BspTree().ClipSegment(s, e, cHitMax, aHit);
    SXform::TransformPoints(m, cHit, aHit);
    return cHit;
}

bool SPhysShapeData::CastSegmentFirst(const SXform &m, const SVec4 &start, const SVec4 &end, float *pu,
                                      SVec4 *ppos, SVec4 *pplane, int32_t *pindex) const
{
    SPhysHit hit;
    std::memset(static_cast<void *>(&hit), 0, sizeof(hit));
    const bool fHit = CastSegment(m, start, end, 1, &hit) > 0;
    if (!fHit)
        std::memset(static_cast<void *>(&hit), 0, sizeof(hit));
    if (pu)
        *pu = hit.uEntry;
    if (ppos)
        *ppos = hit.posEntry;
    if (pplane)
        *pplane = hit.planeEntry;
    if (pindex)
        *pindex = hit.iEntry;
    return fHit;
}

bool SPhysShapeData::FContainsPoint(const SXform &m, const SVec4 &point) const
{
    SXform mInverse;
    SXform::Inverse(mInverse, m);
    return FContainsPointLocal(WithW(SXform::TransformPoint(point, mInverse), 1.0f));
}

bool SPhysShapeData::FContainsPointLocal(const SVec4 &point) const
{
    switch (Kind()) {
    case PHYSSHAPEK_Sphere:
        return LengthSq(point - sphere) < sphere.w * sphere.w;
    case PHYSSHAPEK_Ellipsoid: {
        SXform frame, frameInverse;
        GetLocalMatrix(g_xformIdentity, frame);
        SXform::Inverse(frameInverse, frame);
        return LengthSq(SXform::TransformPoint(point, frameInverse)) <= 1.0f;
    }
    case PHYSSHAPEK_Terrain: {
        if (!g_pterrain)
            return false;
        const int32_t id = g_pterrain->CellIdAt(point);
        if (id == -1)
            return false;
        const SVec4 plane = g_pterrain->GetTrianglePlane(id, grfCategory);
        return Dot3(plane, point) - plane.w < 0.0f;
    }
    default:
        return BspTree().PFindSolidForPoint(point) != nullptr;
    }
}

bool SPhysShapeData::FTouchesSphere(const SXform &m, const SSphere &s) const
{
    switch (Kind()) {
    case PHYSSHAPEK_Sphere: {
        SSphere sphereWorld;
        SXform::TransformPointScaled(sphereWorld, sphere, m);
        const float r = sphereWorld.w + s.w;
        return LengthSq(sphereWorld - s) < r * r;
    }
    case PHYSSHAPEK_Ellipsoid:
        return false;
    case PHYSSHAPEK_Terrain:
        return s.w > 0.0f;
    default:
        return SPhysBspTree::FSphereTouchesSolid(m, BspTree(), s);
    }
}

float SPhysShapeData::GetClosestPoint(const SXform &m, const SVec4 &p, SVec4 *pposClosest,
                                      SVec4 *pnormal) const
{
    const physshapek kind = Kind();
    if (kind == PHYSSHAPEK_Terrain)
        return 0.0f;

    if (FRoundKind(kind)) {
        SXform frame, frameInverse;
        GetLocalMatrix(m, frame);
        SXform::Inverse(frameInverse, frame);
        const SVec4 v = WithW(SXform::TransformPoint(p, frameInverse), 0.0f);
        const float lenV = Length(v);
        const SVec4 dir = Normalize(v, g_vecZAxis);
        const SVec4 closest = WithW(SXform::TransformPoint(dir, frame), 1.0f);
        float dist = Length(p - closest);
        if (lenV <= 1.0f)
            dist = -dist;
        if (pposClosest)
            *pposClosest = closest;
        if (pnormal) {
            SVec4 aRowIT[3];
            SXform::InverseTranspose3(aRowIT, frame);
            *pnormal = Normalize(aRowIT[0] * dir.x + aRowIT[1] * dir.y + aRowIT[2] * dir.z, g_vecZAxis);
        }
        return dist;
    }

    SXform mInverse;
    SXform::Inverse(mInverse, m);
    SVec4 aRowIT[3];
    SXform::InverseTranspose3(aRowIT, m);
    const SPhysBspTree tree = BspTree();
    // One world unit in shape space.
    const float rUnit = (Length(mInverse.row[0]) + Length(mInverse.row[1]) + Length(mInverse.row[2])) / 3.0f;

    float best = FLT_MAX;
    SVec4 closestBest = p;
    SVec4 normalBest = g_vecZero;
    for (int iFace = 0; iFace < cFace; ++iFace) {
        const SVec4 plane = TransformPlane(aplaneFace[iFace], aRowIT, m.row[3]);
        const float d = Dot3(plane, p) - plane.w;
        const float dAbs = d < 0.0f ? -d : d;
        if (!(dAbs < best))
            continue;
        const SVec4 proj = WithW(p - WithW(plane, 0.0f) * d, 1.0f);
        const SVec4 projLocal = WithW(SXform::TransformPoint(proj, mInverse), 1.0f);
        if (iBspRoot >= 0 && tree.PFindSolidForSphere(iBspRoot, projLocal, true, rUnit)) {
            best = dAbs;
            closestBest = proj;
            normalBest = plane;
            continue;
        }
        int iFirst, iEnd;
        LoopRange(iFace, iFirst, iEnd);
        for (int k = iFirst; k + 1 < iEnd; ++k) {
            if (aloop[k + 1].wNeighbour == kwLoopEnd)
                continue;
            const SVec4 a = WithW(SXform::TransformPoint(Vertex(aloop[k].iVert), m), 1.0f);
            const SVec4 b = WithW(SXform::TransformPoint(Vertex(aloop[k + 1].iVert), m), 1.0f);
            const SVec4 q = WithW(VecLerp(a, b, ClosestParamPointSegment(p, a, b)), 1.0f);
            const float dist = Length(p - q);
            if (dist < best) {
                best = dist;
                closestBest = q;
                normalBest = plane;
            }
        }
    }
    if (iBspRoot >= 0 && tree.PFindSolidForPoint(WithW(SXform::TransformPoint(p, mInverse), 1.0f)))
        best = -best;
    if (pposClosest)
        *pposClosest = closestBest;
    if (pnormal)
        *pnormal = normalBest;
    return best;
}

bool SPhysShapeList::FTestSegmentAny(const SXform &m, const SVec4 &start, const SVec4 &end) const
{
    for (int i = 0; i < cData; ++i) {
        SPhysHit hit;
        if (adata[i].CastSegment(m, start, end, 1, &hit) > 0)
            return true;
    }
    return false;
}

bool SPhysShapeList::CastRay(const SXform &m, const SVec4 &start, const SVec4 &end, float *pu, SVec4 *ppos,
                             SVec4 *pplane, int32_t *pindex) const
{
    float uBest = kflNoHit;
    SVec4 posBest = g_vecZero, planeBest = g_vecZero;
    int32_t indexBest = -1;
    for (int i = 0; i < cData; ++i) {
        SPhysHit hit;
        if (adata[i].CastSegment(m, start, end, 1, &hit) > 0 && hit.uEntry < uBest) {
            uBest = hit.uEntry;
            posBest = hit.posEntry;
            planeBest = hit.planeEntry;
            indexBest = hit.iEntry;
        }
    }
    if (pu)
        *pu = uBest;
    if (ppos)
        *ppos = posBest;
    if (pplane)
        *pplane = planeBest;
    if (pindex)
        *pindex = indexBest;
    return uBest < 1.5f;
}

int SPhysShape::CastSegment(const SVec4 &start, const SVec4 &end, int cHitMax, SPhysHit *aHit) const
{
    SXform m;
    GetWorldMatrix(m);
    return pdata->CastSegment(m, start, end, cHitMax, aHit);
}

bool SPhysShape::FTestSegmentAny(const SVec4 &start, const SVec4 &end) const
{
    SPhysHit hit;
    return CastSegment(start, end, 1, &hit) > 0;
}

bool SPhysShape::CastSegmentFirst(const SVec4 &start, const SVec4 &end, float *pu, SVec4 *ppos, SVec4 *pplane,
                                  int32_t *pindex) const
{
    SXform m;
    GetWorldMatrix(m);
    return pdata->CastSegmentFirst(m, start, end, pu, ppos, pplane, pindex);
}
