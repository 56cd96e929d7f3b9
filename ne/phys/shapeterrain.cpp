#include "ne/environ/terrain.h"
#include "ne/math/physhit.h"
#include "ne/phys/physshape.h"

namespace {

// Below this horizontal length a segment is walked as a vertical one.
constexpr float kflVerticalMax = 1e-4f;
// Intervals closer than this many length units merge.
constexpr float kflMergeLength = 0.1f;
// Plane distances at both ends closer than this give no crossing.
constexpr float kflCrossMin = 1e-4f;
constexpr float kflNoEntry = 2.0f;

SVec4 PointAt(const SVec4 &s, const SVec4 &d, float u)
{
    return WithW(s + d * u, 1.0f);
}

// The hit an interval entered at uEntry belongs to: the previous hit when the entry lies within
// tol of its exit (the two intervals merge), else a new one from the entry; null when no room is
// left. Comparing the entry, not the interval's far end, is what merges intervals that are close.
SPhysHit *PHitForEntry(SPhysHit *aHit, int &cHit, int cHitMax, float tol, const SVec4 &s, const SVec4 &d,
                       float uEntry, const SVec4 &planeEntry, int32_t iEntry)
{
    if (cHit > 0 && uEntry <= aHit[cHit - 1].uExit + tol)
        return &aHit[cHit - 1];
    if (cHit == cHitMax)
        return nullptr;
    SPhysHit *phit = &aHit[cHit++];
    phit->uEntry = uEntry;
    phit->planeEntry = planeEntry;
    phit->iEntry = iEntry;
    phit->posEntry = PointAt(s, d, uEntry);
    return phit;
}

void SetVerticalEnd(bool fCrossing, const SVec4 &posCrossing, const SVec4 &plane, float u, int32_t id,
                    const SVec4 &posEnd, float uEnd, SVec4 &pos, SVec4 &planeOut, float &uOut, int32_t &index)
{
    pos = fCrossing ? posCrossing : WithW(posEnd, 1.0f);
    planeOut = fCrossing ? plane : g_vecZero;
    uOut = fCrossing ? u : uEnd;
    index = fCrossing ? id : -1;
}

} // namespace

int SPhysShapeData::CastTerrainSegment(const SXform &m, const SVec4 &start, const SVec4 &end, int cHitMax,
                                       SPhysHit *aHit) const
{
    SXform mInverse;
    SXform::Inverse(mInverse, m);
    const SVec4 s = WithW(SXform::TransformPoint(start, mInverse), 1.0f);
    const SVec4 e = WithW(SXform::TransformPoint(end, mInverse), 1.0f);
    const int cHit = WalkTerrainSegment(s, e, cHitMax, aHit);
    SXform::TransformPoints(m, cHit, aHit);
    return cHit;
}

int SPhysShapeData::WalkTerrainSegment(const SVec4 &s, const SVec4 &e, int cHitMax, SPhysHit *aHit) const
{
    const CTerrain *pterrain = g_pterrain;
    if (!pterrain || cHitMax <= 0)
        return 0;
    const SVec4 d = e - s;
    if (LengthXY(d) < kflVerticalMax)
        return CastTerrainVertical(s, e, cHitMax, aHit);
    const float tol = kflMergeLength / Length(d);

    float t0 = 0.0f;
    int32_t id = pterrain->FindSegmentEntry(s, e, t0);
    if (id == -1)
        return 0;

    // The open entry, when there is one: solid from its fraction on.
    float uEntry = kflNoEntry;
    SVec4 planeEntry = g_vecZero;
    int32_t iEntry = -1;
    {
        const SVec4 plane = pterrain->GetTrianglePlane(id, grfCategory);
        if (Dot3(plane, PointAt(s, d, t0)) - plane.w < 0.0f)
            uEntry = t0;
    }

    int cHit = 0;
    while (id != -1) {
        float tExit;
        SVec4 plane;
        const int32_t idNext = pterrain->StepSegment(id, s, e, tExit, plane, grfCategory);
        const float ds = Dot3(plane, s) - plane.w;
        const float de = Dot3(plane, e) - plane.w;
        const float dd = ds - de;
        if (dd >= kflCrossMin || dd <= -kflCrossMin) {
            const float a = ds / dd;
            if (a >= 0.0f && a <= 1.0f && a < tExit + tol) {
                if (Dot3(d, plane) < 0.0f) {
                    if (uEntry == kflNoEntry) {
                        uEntry = a;
                        planeEntry = plane;
                        iEntry = id;
                    }
                } else if (uEntry != kflNoEntry && a > uEntry) {
                    SPhysHit *phit = PHitForEntry(aHit, cHit, cHitMax, tol, s, d, uEntry, planeEntry, iEntry);
                    if (!phit)
                        return cHit;
                    phit->posExit = PointAt(s, d, a);
                    phit->planeExit = plane;
                    phit->uExit = a;
                    phit->iExit = id;
                    uEntry = kflNoEntry;
                    planeEntry = g_vecZero;
                    iEntry = -1;
                }
            }
        }
        if (tExit >= 1.0f - tol)
            break;
        id = idNext;
    }

    if (uEntry != kflNoEntry && uEntry < 1.0f) {
        SPhysHit *phit = PHitForEntry(aHit, cHit, cHitMax, tol, s, d, uEntry, planeEntry, iEntry);
        if (!phit)
            return cHit;
        phit->posExit = WithW(e, 1.0f);
        phit->planeExit = g_vecZero;
        phit->uExit = 1.0f;
        phit->iExit = -1;
    }
    return cHit;
}

int SPhysShapeData::CastTerrainVertical(const SVec4 &s, const SVec4 &e, int cHitMax, SPhysHit *aHit) const
{
    const CTerrain *pterrain = g_pterrain;
    if (!pterrain || cHitMax <= 0 || s.z == e.z)
        return 0;
    const int32_t id = pterrain->CellIdAt(s);
    if (id == -1)
        return 0;
    const SVec4 plane = pterrain->GetTrianglePlane(id, grfCategory);
    const float h = (plane.w - plane.x * s.x - plane.y * s.y) / plane.z;
    if (h < s.z && h < e.z)
        return 0;
    const SVec4 d = e - s;
    const float u = (s.z - h) / (s.z - e.z);
    // Each end is the surface crossing when the surface lies beyond it, else the segment's own end.
    SPhysHit &hit = aHit[0];
    SetVerticalEnd(h < s.z, PointAt(s, d, u), plane, u, id, s, 0.0f, hit.posEntry, hit.planeEntry, hit.uEntry,
                   hit.iEntry);
    SetVerticalEnd(h < e.z, PointAt(s, d, u), plane, u, id, e, 1.0f, hit.posExit, hit.planeExit, hit.uExit,
                   hit.iExit);
    return 1;
}
