#include "ne/math/angle.h"
#include "ne/math/hull.h"
#include "ne/math/scalar.h"

#include <algorithm>
#include <cmath>

namespace {

// Pseudo-angles within this of the best count as the same direction.
constexpr float s_flAngleTie = 1e-4f;
// Outline points closer than this (squared 3D distance) to their
// predecessor are dropped; corners closer to straight than this (cross
// product of the unit-less directions) get no arc.
constexpr float s_flInflateDupSq = 1e-8f;
constexpr float s_flInflateCollinear = 1e-4f;

// An angle-like value in [0, 4) growing counter-clockwise from +x.
float PseudoAngle(float dx, float dy)
{
    const float s = std::fabs(dx) + std::fabs(dy);
    const float r = s == 0.0f ? 0.0f : dy / s;
    if (dx < 0.0f)
        return 2.0f - r;
    if (dy < 0.0f)
        return r + 4.0f;
    return r;
}

float PseudoAngle(const SVec4 &from, const SVec4 &to)
{
    return PseudoAngle(to.x - from.x, to.y - from.y);
}

} // namespace

int ConvexHull2DPoints(int count, SVec4 *aPoint, float tol)
{
    if (count <= 0)
        return 0;
    // Non-finite points have no place on a hull (and would break the sort).
    SVec4 *pEnd = std::partition(aPoint, aPoint + count,
                                 [](const SVec4 &p) { return std::isfinite(p.x) && std::isfinite(p.y); });
    const int cFinite = int(pEnd - aPoint);
    // By y, ties by x: the walk starts at the lowest, leftmost point.
    std::sort(aPoint, pEnd,
              [](const SVec4 &a, const SVec4 &b) { return a.y < b.y || (a.y == b.y && a.x < b.x); });

    const float tolSq = tol > 0.0f ? tol * tol : 0.0f;
    int m = 0;
    for (int i = 0; i < cFinite; ++i) {
        const SVec4 p = aPoint[i];
        bool fDup = false;
        for (int j = m - 1; j >= 0 && p.y - aPoint[j].y < tol; --j) {
            if (LengthSqXY(p - aPoint[j]) < tolSq) {
                fDup = true;
                break;
            }
        }
        if (!fDup) {
            aPoint[i] = aPoint[m];
            aPoint[m++] = p;
        }
    }
    if (m <= 1)
        return m;

    // Gift wrapping; the sentinel (a copy of the first point) closes the loop.
    const SVec4 first = aPoint[0];
    int n = 1;
    float angPrev = 0.0f;
    for (;;) {
        const SVec4 cur = aPoint[n - 1];
        int iBest = -1; // m: the sentinel
        float angBest = 0.0f, distBest = 0.0f;
        // The sentinel is no candidate from the first point itself.
        const int iLast = n > 1 ? m : m - 1;
        for (int i = n; i <= iLast; ++i) {
            const bool fSentinel = i == m;
            const SVec4 &p = fSentinel ? first : aPoint[i];
            const float ang = PseudoAngle(cur, p);
            if (ang < angPrev - tol)
                continue;
            const float dist = LengthSqXY(p - cur);
            if (iBest < 0 || ang < angBest - s_flAngleTie ||
                (ang <= angBest + s_flAngleTie && (dist > distBest || fSentinel))) {
                iBest = i;
                angBest = ang;
                distBest = dist;
            }
        }
        if (iBest < 0 || iBest == m)
            break;
        std::swap(aPoint[n], aPoint[iBest]);
        ++n;
        angPrev = angBest;
    }

    // Trailing points on the line back to the first point add nothing.
    while (n > 2 && PseudoAngle(first, aPoint[n - 1]) <= PseudoAngle(first, aPoint[n - 2]) + s_flAngleTie)
        --n;
    return n;
}

void ConvexHull2DAppend(int count, const SVec4 *aPoint, CScratchAry<SVec4> &ary, float tol)
{
    for (int i = 0; i < count; ++i)
        ary.Append(aPoint[i]);
    ary.m_c = ConvexHull2DPoints(ary.C(), ary.m_pv, tol);
}

void CVec4Ary::ConvexHull2D(float tol)
{
    m_c = ConvexHull2DPoints(m_c, m_pv, tol);
}

void AppendCircle2D(const SVec4 &centre, float radius, int segments, CScratchAry<SVec4> &out)
{
    for (int i = 0; i < segments; ++i) {
        SVec4 v;
        VecFromYaw(v, g_flTwoPi * float(i) / float(segments), radius, 0.0f);
        out.Append(centre + WithW(v, 0.0f));
    }
}

void InflatePolygon2D(const SVec4 *aPoint, int count, float radius, int segments, CScratchAry<SVec4> &out)
{
    if (count <= 0 || segments <= 0)
        return;
    // A point within 1e-4 of its predecessor takes no part; the kept points
    // are walked in place, without a copy.
    auto fKept = [&](int i) { return i == 0 || LengthSq(aPoint[i] - aPoint[i - 1]) >= s_flInflateDupSq; };
    int cKept = 0;
    for (int i = 0; i < count; ++i)
        cKept += fKept(i) ? 1 : 0;
    if (cKept == 1) {
        AppendCircle2D(aPoint[0], radius, segments, out);
        return;
    }
    auto iPrev = [&](int i) {
        do
            i = i == 0 ? count - 1 : i - 1;
        while (!fKept(i));
        return i;
    };
    auto iNext = [&](int i) {
        do
            i = i + 1 == count ? 0 : i + 1;
        while (!fKept(i));
        return i;
    };

    const int cBefore = out.C();
    for (int i = 0; i < count; ++i) {
        if (!fKept(i))
            continue;
        const SVec4 &b = aPoint[i];
        const SVec4 &a = aPoint[iPrev(i)];
        const SVec4 &c = aPoint[iNext(i)];
        const SVec4 da = FlattenXY(a - b);
        const SVec4 dc = FlattenXY(c - b);
        if (std::fabs(da.x * dc.y - da.y * dc.x) < s_flInflateCollinear && cKept > 2)
            continue;
        // Outward normals of the edge from a and of the edge to c.
        const SVec4 na = Normalize({-da.y, da.x, 0.0f, 0.0f});
        const SVec4 nc = Normalize({dc.y, -dc.x, 0.0f, 0.0f});
        const float start = std::atan2(na.y, na.x);
        const float sweep = AngleBetweenVectors(na, nc, nullptr);
        for (int j = 0; j < segments; ++j) {
            SVec4 v;
            VecFromYaw(v, start + float(j) * sweep / float(segments), radius, 0.0f);
            out.Append(b + WithW(v, 0.0f));
        }
    }
    if (out.C() == cBefore)
        AppendCircle2D(aPoint[0], radius, segments, out);
}
