#include "ne/math/sphere.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// Centres closer than this give no circle (concentric spheres).
constexpr float s_flCentreMin = 1e-4f;

} // namespace

SSphere *SphereFromPoints(SSphere *pOut, int n, const SVec4 *aPoint)
{
    if (!pOut)
        return nullptr;
    // No points to read: a zero sphere at the origin.
    if (n < 1) {
        *pOut = SSphere(0.0f, 0.0f, 0.0f, 0.0f);
        return pOut;
    }
    SVec4 mn = aPoint[0];
    SVec4 mx = aPoint[0];
    for (int i = 1; i < n; ++i) {
        mn = VecMin(mn, aPoint[i]);
        mx = VecMax(mx, aPoint[i]);
    }
    const SVec4 centre = (mn + mx) * 0.5f;
    float flRadiusSq = 0.0f;
    for (int i = 0; i < n; ++i)
        flRadiusSq = std::max(flRadiusSq, LengthSq(aPoint[i] - centre));
    *pOut = SSphere(centre.x, centre.y, centre.z, SqrtEst(flRadiusSq));
    return pOut;
}

SSphere *SphereFromSpheres(SSphere *pOut, int n, const SSphere *aSphere)
{
    if (!pOut)
        return nullptr;
    // No spheres: the box would be inverted and its centre not finite.
    if (n < 1) {
        *pOut = SSphere(0.0f, 0.0f, 0.0f, 0.0f);
        return pOut;
    }
    SVec4 lo = VecSplat(FLT_MAX);
    SVec4 hi = VecSplat(-FLT_MAX);
    for (int i = 0; i < n; ++i) {
        const SVec4 r = VecSplat(aSphere[i].w);
        lo = VecMin(lo, aSphere[i] - r);
        hi = VecMax(hi, aSphere[i] + r);
    }
    const SVec4 centre = lo + (hi - lo) * 0.5f;
    float flRadius = 0.0f;
    for (int i = 0; i < n; ++i)
        flRadius = std::max(flRadius, Length(aSphere[i] - centre) + aSphere[i].w);
    *pOut = SSphere(centre.x, centre.y, centre.z, flRadius);
    return pOut;
}

bool SSphere::FIntersectionCircle(const SSphere &s1, const SSphere &s2, SVec4 &centre, SVec4 &normal,
                                  SVec4 &radius)
{
    const float r1 = s1.w;
    const float r2 = s2.w;
    const SVec4 e = s2 - s1;
    const float d = Length(e);
    if (r1 + r2 < d)
        return false;
    // One inside the other, or the same centre.
    if (d < std::max(std::fabs(r1 - r2), s_flCentreMin))
        return false;
    const float a = (d * d + r1 * r1 - r2 * r2) * RecipEst(2.0f * d);
    const float flRecipD = RecipEst(d);
    centre = s1 + e * (a * flRecipD);
    normal = e * flRecipD;
    radius = VecSplat(SqrtEst(r1 * r1 - a * a));
    return true;
}

bool FSphereIntersectsCone(const SSphere &s, const SVec4 &apex, const SVec4 &range, const SVec4 &axis,
                           const SVec4 &cosHalfAngle)
{
    const float r = s.w;
    const float flRange = range.x;
    const float cosPhi = cosHalfAngle.x;
    const SVec4 d = s - apex;
    const float d2 = LengthSq(d);
    if ((flRange + r) * (flRange + r) < d2)
        return false;
    if (d2 < r * r)
        return true;

    // beta: the half-angle under which the sphere is seen from the apex, or,
    // when the range cuts the sphere before its tangent points, the angle to
    // the circle where the range sphere meets it.
    const float flDist = SqrtEst(d2);
    const float m = RecipEst(flDist);
    float cosBeta = SqrtEst(1.0f - (r * m) * (r * m));
    if (flRange < cosBeta * flDist)
        cosBeta = (flRange * flRange + d2 - r * r) * RecipEst(2.0f * flDist * flRange);
    // cos(phi + beta) below the cosine of the angle from the axis to the centre.
    const float flCosSum = cosPhi * cosBeta - SqrtEst((1.0f - cosPhi * cosPhi) * (1.0f - cosBeta * cosBeta));
    return flCosSum < Dot3(d, axis) * m;
}

bool FSphereIntersectsTriangle(const SSphere &s, const SVec4 &v0, const SVec4 &v1, const SVec4 &v2)
{
    const float rr = s.w * s.w;
    const SVec4 u0 = v0 - s;
    const SVec4 u1 = v1 - s;
    const SVec4 u2 = v2 - s;
    const float k00 = LengthSq(u0);
    const float k11 = LengthSq(u1);
    const float k22 = LengthSq(u2);
    if (k00 < rr || k11 < rr || k22 < rr)
        return true;

    // The triangle's plane.
    const SVec4 n = Cross(u2 - u1, u1 - u0);
    const float flPlane = Dot3(u0, n);
    if (LengthSq(n) * rr < flPlane * flPlane)
        return false;

    // Vertex regions.
    const float k01 = Dot3(u0, u1);
    const float k02 = Dot3(u0, u2);
    const float k12 = Dot3(u1, u2);
    if ((k00 <= k01 && k00 <= k02) || (k11 <= k01 && k11 <= k12) || (k22 <= k02 && k22 <= k12))
        return false;

    // Edge regions: G is e times the point of the edge's line nearest the centre.
    const SVec4 *aEdge[3][3] = {{&u0, &u1, &u2}, {&u1, &u2, &u0}, {&u2, &u0, &u1}};
    for (const auto &edge : aEdge) {
        const SVec4 &p = *edge[0];
        const SVec4 &q = *edge[1];
        const SVec4 &third = *edge[2];
        const SVec4 pq = q - p;
        const float e = LengthSq(pq);
        const SVec4 g = p * e - pq * (Dot3(p, q) - LengthSq(p));
        if (LengthSq(g) > rr * e * e && Dot3(g, third - q) >= 0.0f)
            return false;
    }
    return true;
}

float SolidAngleTriangle(const SVec4 &a, const SVec4 &b, const SVec4 &c)
{
    const float la = Length(a);
    const float lb = Length(b);
    const float lc = Length(c);
    const float flNum = std::fabs(Dot3(a, Cross(b, c)));
    const float flDen = la * lb * lc + Dot3(a, b) * lc + Dot3(a, c) * lb + Dot3(b, c) * la;
    return 2.0f * std::atan2(flNum, flDen);
}
