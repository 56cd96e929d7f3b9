#include "ne/math/segment.h"

#include "ne/math/bounds.h"
#include "ne/math/scalar.h"

#include <cmath>

namespace {

constexpr float s_flShortSegment = 1e-4f;

// d = b - a, m = a - centre, A = |d|^2, B = m.d, K = |m|^2 - r^2,
// discriminant D = B^2 - K A and the two line fractions.
struct SLineSphere
{
    float A, B, K, D;
    float t0, t1;
};

SLineSphere LineSphere(const SVec4 &a, const SVec4 &b, const SSphere &s)
{
    const SVec4 d = b - a;
    const SVec4 m = a - s;
    SLineSphere r;
    r.A = LengthSq(d);
    r.B = Dot3(m, d);
    r.K = LengthSq(m) - s.w * s.w;
    r.D = r.B * r.B - r.K * r.A;
    const float sq = SqrtEst(r.D); // 0 for every negative D
    const float invA = RecipEst(r.A);
    r.t0 = (-sq - r.B) * invA;
    r.t1 = (sq - r.B) * invA;
    return r;
}

float Clamp01(float t)
{
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

} // namespace

bool SegmentSphereHit(const SVec4 &a, const SVec4 &b, const SSphere &s, float *aU)
{
    const SLineSphere r = LineSphere(a, b, s);
    aU[0] = r.t0;
    aU[1] = r.t1;
    return r.D >= 0.0f && r.A >= s_flShortSegment;
}

bool FSegmentTouchesSphere(const SVec4 &a, const SVec4 &b, const SSphere &s)
{
    const float r2 = s.w * s.w;
    const float ha = LengthSq(a - s);
    const float hb = LengthSq(b - s);
    const float h = ha < hb ? ha : hb;
    if (h < r2)
        return true;
    const SVec4 d = b - a;
    const float A = LengthSq(d);
    if (A <= s_flShortSegment)
        return false;
    // Approach rate toward the centre, taken from the nearer end.
    const float k = ha < hb ? Dot3(d, a - s) : Dot3(d, SVec4(s) - b);
    return k < 0.0f && k * k > (h - r2) * A;
}

bool SegmentSphereIntersect(const SVec4 &a, const SVec4 &b, const SSphere &s, float *aU)
{
    const SLineSphere r = LineSphere(a, b, s);
    if (r.A < s_flShortSegment) {
        aU[0] = 0.0f;
        aU[1] = 1.0f;
        return r.K < 0.0f;
    }
    aU[0] = Clamp01(r.t0);
    aU[1] = Clamp01(r.t1);
    if (r.D < 0.0f)
        return false;
    // The whole meeting interval lies before a or beyond b.
    return !(aU[0] == aU[1] && r.t0 != r.t1);
}

int SegmentSphereContact(const SSphere &s, const SVec4 &a, const SVec4 &b, int capacity,
                         SSegmentContact *aContact)
{
    float aU[2];
    if (capacity <= 0 || !SegmentSphereIntersect(a, b, s, aU))
        return 0;
    SSegmentContact &c = aContact[0];
    c.uEntry = aU[0];
    c.uExit = aU[1];
    const SVec4 d = b - a;
    c.posEntry = a + d * aU[0];
    c.posExit = a + d * aU[1];
    auto tangentPlane = [&s](const SVec4 &p) {
        const SVec4 n = Normalize(p - s, g_vecZAxis);
        return SVec4{n.x, n.y, n.z, Dot3(n, p)};
    };
    c.planeEntry = tangentPlane(c.posEntry);
    c.planeExit = tangentPlane(c.posExit);
    return 1;
}

bool MovingSpheresIntersect(const SVec4 &posB0, const SVec4 &posB1, const SVec4 &r0In, const SVec4 &r1In,
                            const SVec4 &posA0, const SVec4 &posA1, float *aOut)
{
    const SVec4 c = FlattenXY(posA0 - posB0);
    const SVec4 e = FlattenXY(posA1 - posB1) - c;
    const float r0 = r0In.x;
    const float dr = r1In.x - r0;
    // Separation f(t) = |c + e t|^2 - (r0 + dr t)^2; contact where f <= 0.
    const float alpha = LengthSqXY(e) - dr * dr;
    const float beta = 2.0f * DotXY(c, e) - 2.0f * r0 * dr;
    const float gamma = LengthSqXY(c) - r0 * r0;
    auto f = [&](float t) { return (alpha * t + beta) * t + gamma; };

    const int kind = ClassifyQuadratic(alpha, beta, gamma);
    if (kind == 2 || (kind == 1 && beta * gamma >= 0.0f)) {
        if (gamma > 0.0f) {
            aOut[0] = 0.0f;
            aOut[1] = gamma;
            return false;
        }
        aOut[0] = 0.0f;
        aOut[1] = 1.0f;
        return true;
    }
    if (kind == 1) {
        const float k = Clamp01(-gamma / beta);
        const float lo = gamma < 0.0f ? 0.0f : k;
        const float hi = gamma < 0.0f ? k : 1.0f;
        if (lo != hi) {
            aOut[0] = lo;
            aOut[1] = hi;
            return true;
        }
        aOut[0] = k;
        aOut[1] = f(k);
        return false;
    }

    float aRoot[2];
    const int n = SolveQuadratic(alpha, beta, gamma, aRoot);
    if (n == 2) {
        const float t0 = aRoot[0], t1 = aRoot[1];
        if (alpha > 0.0f) { // in contact between the roots
            if (t0 > 1.0f) {
                aOut[0] = 1.0f;
                aOut[1] = f(1.0f);
                return false;
            }
            if (t1 < 0.0f) {
                aOut[0] = 0.0f;
                aOut[1] = f(0.0f);
                return false;
            }
            aOut[0] = t0 > 0.0f ? t0 : 0.0f;
            aOut[1] = t1 < 1.0f ? t1 : 1.0f;
            return true;
        }
        // In contact outside the roots.
        if ((t0 + t1) * 0.5f >= 0.5f) {
            if (t0 >= 0.0f) {
                aOut[0] = 0.0f;
                aOut[1] = t0 < 1.0f ? t0 : 1.0f;
                return true;
            }
            aOut[0] = 0.0f;
            aOut[1] = f(0.0f);
            return false;
        }
        if (t1 > 1.0f) {
            aOut[0] = 1.0f;
            aOut[1] = f(1.0f);
            return false;
        }
        aOut[0] = t1 > 0.0f ? t1 : 0.0f;
        aOut[1] = 1.0f;
        return true;
    }
    if (alpha > 0.0f) { // never touching, or touching at one instant
        const float t = -beta / (2.0f * alpha);
        aOut[0] = t;
        aOut[1] = f(t);
        return false;
    }
    aOut[0] = 0.0f; // always overlapping
    aOut[1] = 1.0f;
    return true;
}

bool FSegmentCrossesPlane(const SVec4 &plane, const SVec4 &a, const SVec4 &b, SVec4 &out)
{
    const float sa = Dot3(plane, a) - plane.w;
    const float sb = Dot3(plane, b) - plane.w;
    // An end exactly on the plane counts as on the positive side.
    if (std::fabs(sa - sb) < 1e-4f || (sa >= 0.0f) == (sb >= 0.0f))
        return false;
    out = a + (b - a) * (sa * RecipEst(sa - sb));
    return true;
}
