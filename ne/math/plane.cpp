#include "ne/math/plane.h"

#include "ne/core/allocstack.h"
#include "ne/core/ary.h"
#include "ne/core/heap.h"
#include "ne/math/lcp.h"
#include "ne/math/lu.h"

#include <cfloat>
#include <cmath>

namespace {

// Below this sine of the corner angle a triangle spans no plane.
constexpr float s_flTriangleSinMin = 1e-4f;
// 1 - cos^2 of the angle between two normals below which they are parallel.
constexpr float s_flParallelDen = 1e-4f;
// Triple products below this leave three planes without a single point.
constexpr float s_flTripleMin = 1e-5f;
// 1 - cos^2 below which the edge of a wedge is too ill-defined to project onto.
constexpr float s_flWedgeEdgeMin = 1e-6f;

} // namespace

bool FPlaneFromTriangle(SVec4 &plane, const SVec4 &v0, const SVec4 &v1, const SVec4 &v2)
{
    const SVec4 e1 = v1 - v0;
    const SVec4 e2 = v2 - v0;
    const float l1 = Length(e1);
    const float l2 = Length(e2);
    if (l1 < g_flNearlyZero || l2 < g_flNearlyZero)
        return false;
    const SVec4 m = Cross(e1, e2);
    const float lm = Length(m);
    if (lm * RecipEst(l1 * l2) < s_flTriangleSinMin)
        return false;
    const SVec4 n = m * RecipEst(lm);
    plane = WithW(n, Dot3(n, v0));
    return true;
}

bool FIntersectTwoPlanes(const SVec4 &plane1, const SVec4 &plane2, SVec4 &point, SVec4 &direction)
{
    const float g = Dot3(plane1, plane2);
    const SVec4 h = plane2 - plane1 * g;
    const float den = Dot3(h, plane2);
    if (std::fabs(den) < s_flParallelDen)
        return false;
    const float t = (plane2.w - g * plane1.w) * RecipEst(den);
    point = WithW(h * t + plane1 * plane1.w, 1.0f);
    direction = WithW(NormalizeUnguarded(Cross(plane1, plane2)), 0.0f);
    return true;
}

bool FIntersectThreePlanes(const SVec4 &plane1, const SVec4 &plane2, const SVec4 &plane3, SVec4 &point)
{
    const SVec4 c23 = Cross(plane2, plane3);
    const float det = Dot3(plane1, c23);
    if (!(std::fabs(det) >= s_flTripleMin))
        return false;
    const SVec4 sum = c23 * plane1.w + Cross(plane3, plane1) * plane2.w + Cross(plane1, plane2) * plane3.w;
    point = WithW(sum * RecipEst(det), 1.0f);
    return true;
}

SVec4 &ClampToWedge(SVec4 &out, const SVec4 &plane1, const SVec4 &plane2, const SVec4 &c)
{
    const float h = Dot3(plane1, c) - plane1.w;
    const float u = Dot3(plane2, c) - plane2.w;
    const float k = Dot3(plane1, plane2);
    if (h >= 0.0f && u >= 0.0f) {
        out = c;
        return out;
    }
    // One projection, kept when it lands inside the other plane. Outside
    // plane 1, the projection onto plane 2 alone is not tried.
    if (h >= 0.0f) {
        if (h - u * k >= 0.0f) {
            out = c - plane2 * u;
            return out;
        }
    } else if (u - h * k >= 0.0f) {
        out = c - plane1 * h;
        return out;
    }
    const float flDen = 1.0f - k * k;
    if (!(flDen >= s_flWedgeEdgeMin)) {
        // Parallel planes meet in no edge: project onto the plane c is
        // farther behind, which also satisfies the other unless they bound
        // an empty slab.
        out = h <= u ? c - plane1 * h : c - plane2 * u;
        return out;
    }
    // Onto the line where the planes meet.
    const float f = (u * k - h) * RecipEst(flDen);
    const float g = -u - f * k;
    out = c + plane1 * f + plane2 * g;
    return out;
}

namespace {

// The planes' Gram system for p in the calling thread's innermost frame: a = the normals' dot
// products (n x n), b = the signed distances of p, x room for the solution.
struct SGramSystem
{
    float *a;
    float *b;
    float *x;

    SGramSystem(CAllocStack *pstack, const SVec4 &p, int n, const SVec4 *aPlane)
    {
        const uint64_t cbRow = uint64_t(n) * sizeof(float);
        a = static_cast<float *>(PvAllocFrom(cbRow * uint64_t(n), pstack));
        b = static_cast<float *>(PvAllocFrom(cbRow, pstack));
        x = static_cast<float *>(PvAllocFrom(cbRow, pstack));
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j)
                a[i * n + j] = Dot3(aPlane[i], aPlane[j]);
            b[i] = Dot3(aPlane[i], p) - aPlane[i].w;
        }
    }

    // p moved by x (scaled) along the normals.
    SVec4 Moved(const SVec4 &p, int n, const SVec4 *aPlane, float scale) const
    {
        SVec4 result = p;
        for (int i = 0; i < n; ++i)
            result += aPlane[i] * (x[i] * scale);
        return result;
    }
};

// Pivots below this scaled magnitude mark planes that do not meet in a span of their own.
constexpr float s_flGramPivotMin = 1e-6f;

} // namespace

SVec4 &ProjectIntoHalfSpaces(SVec4 &out, const SVec4 &p, int n, const SVec4 *aPlane)
{
    if (n <= 0) {
        out = p;
        return out;
    }
    CAllocStackFrame frame;
    SGramSystem gram(frame.PStack(), p, n, aPlane);
    // The corrections x >= 0 along the normals leave every distance >= 0.
    SolveBoxedLcp(n, gram.a, gram.b, 0.0f, FLT_MAX, gram.x);
    out = gram.Moved(p, n, aPlane, 1.0f);
    return out;
}

SVec4 &ProjectOntoSpan(SVec4 &out, const SVec4 &p, int n, const SVec4 *aPlane)
{
    if (n <= 0) {
        out = p;
        return out;
    }
    CAllocStackFrame frame;
    SGramSystem gram(frame.PStack(), p, n, aPlane);
    float *lu = static_cast<float *>(PvAllocFrom(uint64_t(n) * uint64_t(n) * sizeof(float), frame.PStack()));
    int *perm = static_cast<int *>(PvAllocFrom(uint64_t(n) * sizeof(int), frame.PStack()));
    // G x = distances; moving back by x puts p on every plane (least squares when they conflict).
    LuDecompose(n, gram.a, s_flGramPivotMin, lu, perm);
    LuSolve(n, lu, perm, gram.b, gram.x);
    out = WithW(gram.Moved(p, n, aPlane, -1.0f), p.w);
    return out;
}
