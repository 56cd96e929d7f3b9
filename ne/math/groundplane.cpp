#include "ne/math/groundplane.h"

#include "ne/core/scratchary.h"
#include "ne/math/vec.h"

namespace {

// Segments shorter than this (squared, in the ground plane) cross nothing.
constexpr float s_flSegmentMinSq = 1e-4f;

// The tangent point for circle radius r; false when there is none.
bool FTangentPoint(const SVec4 &p, const SVec4 &centre, float r, const SVec4 &axis, SVec4 &out)
{
    const SVec4 h = {centre.x - p.x, centre.y - p.y, 0.0f, 0.0f};
    const float dSq = LengthSqXY(h);
    const float d = SqrtEst(dSq);
    if (d == 0.0f)
        return false;
    const float invD = RecipEst(d);
    const float s = r * invD;
    if (s > 1.0f)
        return false;
    // c and s: cosine and sine of the angle between the way to the centre
    // and the tangent; k: the tangent's length over d.
    const float c = SqrtEst(1.0f - s * s);
    const float k = SqrtEst(dSq - r * r) * invD;
    const SVec4 q = Cross(h, axis);
    out = p + (h * c + q * s) * k;
    return true;
}

} // namespace

bool TangentPointXY(const SVec4 &p, const SVec4 &circle, const SVec4 &axis, SVec4 &out)
{
    return FTangentPoint(p, circle, circle.w, axis, out);
}

void TangentPointsXY(const SVec4 &p, const SVec4 &centre, float radius, float tolerance,
                     CScratchAry<SVec4> &list)
{
    const int iFirst = list.C();
    const SVec4 aAxis[2] = {g_vecZAxis, -g_vecZAxis};
    for (const SVec4 &axis : aAxis) {
        SVec4 t;
        if (FTangentPoint(p, centre, radius, axis, t))
            list.Append(t);
    }
    DedupePointsXY(tolerance, iFirst, list);
}

void SegmentCircleCrossingsXY(const SVec4 &a, const SVec4 &b, const SVec4 &centre, float radius,
                              float tolerance, CScratchAry<SVec4> &list)
{
    const int iFirst = list.C();
    const SVec4 e = FlattenXY(b - a);
    const SVec4 m = FlattenXY(a - centre);
    const float A = LengthSqXY(e);
    if (A < s_flSegmentMinSq)
        return;
    const float B = DotXY(m, e);
    const float K = LengthSqXY(m) - radius * radius;
    const float D = B * B - A * K;
    const float s = SqrtEst(D);
    const float invA = RecipEst(A);
    const float t0 = (-s - B) * invA;
    const float t1 = (s - B) * invA;
    const float c0 = t0 < 0.0f ? 0.0f : (t0 > 1.0f ? 1.0f : t0);
    const float c1 = t1 < 0.0f ? 0.0f : (t1 > 1.0f ? 1.0f : t1);
    // Both ends clamped to the same place: the segment misses the circle
    // (unless it is a tangent, where both roots coincide).
    if (D >= 0.0f && (c0 != c1 || t0 == t1)) {
        if (c0 != 0.0f)
            list.Append(VecLerp(a, b, c0));
        if (c1 != 1.0f)
            list.Append(VecLerp(a, b, c1));
    }
    DedupePointsXY(tolerance, iFirst, list);
}

void DedupePointsXY(float tolerance, int iStart, CScratchAry<SVec4> &list)
{
    if (iStart < 0)
        iStart = 0;
    // Squared distances, so that a distance equal to the tolerance is kept.
    const float tolSq = tolerance > 0.0f ? tolerance * tolerance : 0.0f;
    for (int k = list.C() - 1; k > iStart; --k) {
        for (int j = k - 1; j >= iStart; --j) {
            if (LengthSqXY(list[k] - list[j]) < tolSq) {
                list[k] = list[list.C() - 1];
                --list.m_c;
                break;
            }
        }
    }
}

bool FPointInConvexPolygonXY(const SVec4 &p, int n, const SVec4 *aVertex)
{
    for (int i = 0; i < n; ++i) {
        const SVec4 &v0 = aVertex[i == 0 ? n - 1 : i - 1];
        const SVec4 e = aVertex[i] - v0;
        const SVec4 normal = Normalize({e.y, -e.x, 0.0f, 0.0f}, g_vecZero);
        if (DotXY(normal, p - v0) > 0.0f)
            return false;
    }
    return true;
}

bool FPointInConvexPolygonXY(const SVec4 &p, const SAryHeader<SVec4> &aryVertex)
{
    return FPointInConvexPolygonXY(p, aryVertex.C(), aryVertex.m_pv);
}

int CompareVecX(const void *pa, const void *pb)
{
    const float a = static_cast<const SVec4 *>(pa)->x;
    const float b = static_cast<const SVec4 *>(pb)->x;
    // Equal keys compare equal: a comparison that never does misleads sorts
    // that rely on consistency.
    if (a < b)
        return -1;
    return b < a ? 1 : 0;
}
