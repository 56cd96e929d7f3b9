#include "ne/math/bounds.h"
#include "ne/math/xform.h"

#include <algorithm>

namespace {

// An axis whose segment extent is at most this is not clipped by the slab
// test: the range test has already shown the segment lies within the box there.
constexpr float s_flSlabMinExtent = 1e-4f;

// Slab clipping of a->b against the box on the first cAxis axes (3 for x, y,
// z; 2 for the ground plane). False when the segment's range misses the box's
// on one of those axes; otherwise entry and exit fractions.
bool FClipSlabs(const SAabb &box, const SVec4 &a, const SVec4 &b, int cAxis, float &entry, float &exit)
{
    const SVec4 lo = VecMin(a, b);
    const SVec4 hi = VecMax(a, b);
    for (int i = 0; i < cAxis; ++i)
        if (!((&lo.x)[i] < (&box.max.x)[i] && (&box.min.x)[i] < (&hi.x)[i]))
            return false;

    const SVec4 d = b - a;
    const SVec4 inv = Store(RecipM(Load(d)));
    const SVec4 t0 = (box.min - a) * inv;
    const SVec4 t1 = (box.max - a) * inv;
    entry = 0.0f;
    exit = 1.0f;
    for (int i = 0; i < cAxis; ++i) {
        const float di = (&d.x)[i];
        if (!(di > s_flSlabMinExtent || di < -s_flSlabMinExtent))
            continue;
        const float t0i = (&t0.x)[i];
        const float t1i = (&t1.x)[i];
        entry = std::max(entry, std::min(t0i, t1i));
        exit = std::min(exit, std::max(t0i, t1i));
    }
    return true;
}

// The centre clamped into the box, relative to the centre.
SVec4 OffsetToBox(const SAabb &box, const SVec4 &c)
{
    return c - VecMax(VecMin(c, box.max), box.min);
}

} // namespace

void SAabb::FromPoints(int n, const SVec4 *aPoint, SAabb *pOut)
{
    if (!pOut)
        return;
    // No points: nothing to read, the empty box.
    if (n < 1) {
        *pOut = g_aabbEmpty;
        return;
    }
    SAabb box = {aPoint[0], aPoint[0]};
    for (int i = 1; i < n; ++i)
        AddPoint(box, aPoint[i]);
    *pOut = box;
}

void SAabb::Union(const SAabb &a, const SAabb &b, SAabb &out)
{
    const SVec4 mn = VecMin(a.min, b.min);
    const SVec4 mx = VecMax(a.max, b.max);
    out.min = mn;
    out.max = mx;
}

void SAabb::Intersection(const SAabb &a, const SAabb &b, SAabb &out)
{
    const SVec4 mn = VecMax(a.min, b.min);
    const SVec4 mx = VecMin(a.max, b.max);
    // Boxes that only touch have no common volume.
    if (mn.x < mx.x && mn.y < mx.y && mn.z < mx.z) {
        out.min = mn;
        out.max = mx;
    } else {
        out.min = g_vecZero;
        out.max = g_vecZero;
    }
}

void SAabb::Grow(SAabb &box, const SVec4 &v)
{
    box.min -= v;
    box.max += v;
}

bool SAabb::FOverlapsXY(const SAabb &a, const SAabb &b)
{
    return b.min.x < a.max.x && a.min.x < b.max.x && b.min.y < a.max.y && a.min.y < b.max.y;
}

bool SAabb::FIntersectsSphere(const SAabb &box, const SSphere &s)
{
    return LengthSq(OffsetToBox(box, s)) < s.w * s.w;
}

bool SAabb::FIntersectsCircleXY(const SAabb &box, const SSphere &s)
{
    return LengthSqXY(OffsetToBox(box, s)) < s.w * s.w;
}

void SAabb::SignedDistance(const SAabb &box, SVec4 &out, const SVec4 &point)
{
    // Excess beyond the nearer face on each axis: <= 0 on all three inside.
    const SVec4 e = VecMax(point - box.max, box.min - point);
    float fl;
    if (e.x <= 0.0f && e.y <= 0.0f && e.z <= 0.0f)
        fl = std::max(std::max(e.x, e.y), e.z);
    else
        fl = Length(VecMax(e, g_vecZero));
    out = VecSplat(fl);
}

bool SAabb::FIntersectsConvexVolume(const SAabb &box, const SXform &m, int n, const SVec4 *aPlane)
{
    // The world box spanned by the two transformed corners only.
    const SVec4 c0 = SXform::TransformPoint(box.min, m);
    const SVec4 c1 = SXform::TransformPoint(box.max, m);
    const SVec4 h = (c1 - c0) * 0.5f;
    const SVec4 centre = WithW(c0 + h, 1.0f);
    const SVec4 extent = WithW(VecAbs(h), 0.0f);
    for (int i = 0; i < n; ++i) {
        const SVec4 &plane = aPlane[i];
        if (Dot3(plane, centre) + Dot3(VecAbs(plane), extent) < plane.w)
            return false;
    }
    return true;
}

bool SAabb::FIntersectsSegment(const SAabb &box, const SVec4 &a, const SVec4 &b, SVec4 *pOut)
{
    float entry, exit;
    if (!FClipSlabs(box, a, b, 3, entry, exit))
        return false;
    if (pOut)
        *pOut = {entry, exit, exit, exit};
    return entry < exit;
}

bool SAabb::FSegmentOverlapsXY(const SAabb &box, const SVec4 &a, const SVec4 &b, SVec4 *pOut)
{
    float entry, exit;
    if (!FClipSlabs(box, a, b, 2, entry, exit))
        return false;
    if (pOut)
        *pOut = {entry, exit, exit, exit};
    return exit > entry;
}
