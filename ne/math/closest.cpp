#include "ne/math/closest.h"

#include "ne/math/bounds.h"
#include "ne/math/plane.h"
#include "ne/math/scalar.h"
#include "ne/math/spotcandidate.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// Squared cross products (and squared segment lengths) below this count as
// parallel (degenerate): an absolute threshold.
constexpr float s_flParallelSq = 1e-4f;
// Denominators of the crossing tests below this in magnitude mean parallel.
constexpr float s_flCrossDenMin = 1e-4f;
// Horizontal speeds below this make a path nearly vertical.
constexpr float s_flVerticalSpeed = 1.0f;
// Vertical accelerations below this in magnitude leave a straight path.
constexpr float s_flAccelMin = 1e-4f;
constexpr float s_flThird = 0.33333334f;
constexpr float s_flTwoPiThirds = 2.0943952f;

float Clamp01(float x)
{
    return std::min(std::max(x, 0.0f), 1.0f);
}

bool FIn01(float x)
{
    return x >= 0.0f && x <= 1.0f;
}

// Fraction of x's projection on a->a+d clamped to [0, 1]; 0 for a degenerate d.
float ClampedProjection(const SVec4 &x, const SVec4 &a, const SVec4 &d)
{
    const float flLenSq = LengthSq(d);
    if (flLenSq < s_flParallelSq)
        return 0.0f;
    return Clamp01(Dot3(x - a, d) * RecipEst(flLenSq));
}

// Squared distance from a point to the box.
float DistanceSqToBox(const SAabb &box, const SVec4 &p)
{
    return LengthSq(p - VecMax(VecMin(p, box.max), box.min));
}

SVec4 PathPoint(const SVec4 &start, const SVec4 &velocity, const SVec4 &acceleration, float t)
{
    return start + velocity * t + acceleration * (0.5f * t * t);
}

float Cross2(const SVec4 &v, const SVec4 &w)
{
    return v.x * w.y - v.y * w.x;
}

} // namespace

void ClosestParamsSegmentSegment(const SVec4 &p, const SVec4 &q, const SVec4 &r, const SVec4 &s, SVec4 *aOut)
{
    const SVec4 dA = q - p;
    const SVec4 dB = s - r;
    const SVec4 n = Cross(dA, dB);
    const float flLenSqN = LengthSq(n);
    float t, u;
    if (flLenSqN >= s_flParallelSq) {
        // Closest points of the two infinite lines.
        const float flRecip = RecipEst(flLenSqN);
        const SVec4 rp = r - p;
        t = Dot3(Cross(rp, dB), n) * flRecip;
        u = Dot3(Cross(rp, dA), n) * flRecip;
    } else {
        SVec4 aTU[2];
        SpotCandidate::ComputeFromSegment(p, q, r, s, dA, dB, aTU);
        t = aTU[0].x;
        u = aTU[1].x;
    }

    if (!(FIn01(t) && FIn01(u))) {
        // Clamp to an end of whichever segment the lines' solution left, and
        // keep the better of the (at most two) candidates.
        bool fHave = false;
        float tBest = 0.0f, uBest = 0.0f, flBest = 0.0f;
        if (!FIn01(t)) {
            const float tEnd = t > 1.0f ? 1.0f : 0.0f;
            const SVec4 &m = t > 1.0f ? q : p;
            const float u1 = ClampedProjection(m, r, dB);
            fHave = true;
            tBest = tEnd;
            uBest = u1;
            flBest = LengthSq(r + dB * u1 - m);
        }
        if (!FIn01(u)) {
            const float uEnd = u > 1.0f ? 1.0f : 0.0f;
            const SVec4 &nEnd = u > 1.0f ? s : r;
            const float t2 = ClampedProjection(nEnd, p, dA);
            const float fl = LengthSq(p + dA * t2 - nEnd);
            if (!fHave || fl < flBest) {
                tBest = t2;
                uBest = uEnd;
            }
        }
        t = tBest;
        u = uBest;
    }
    aOut[0] = VecSplat(t);
    aOut[1] = VecSplat(u);
}

bool SAabb::SegmentClosest(const SAabb &box, const SVec4 &p, const SVec4 &q, SVec4 *pPoint, SVec4 *pFraction,
                           SVec4 *pDistance)
{
    SVec4 slab;
    const bool fCrosses = FIntersectsSegment(box, p, q, &slab);
    float fraction;
    float flBest = 0.0f;
    if (fCrosses) {
        fraction = 0.5f * (slab.x + slab.y);
    } else {
        const float flDistQ = DistanceSqToBox(box, q);
        const float flDistP = DistanceSqToBox(box, p);
        fraction = flDistQ < flDistP ? 1.0f : 0.0f;
        flBest = std::min(flDistQ, flDistP);

        // Corners numbered as the corner transform numbers them (bit 0 x,
        // bit 1 y, bit 2 z taken from max); the twelve edges in fixed order.
        static constexpr int s_aEdge[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {0, 4}, {1, 5},
                                               {2, 6}, {3, 7}, {4, 5}, {5, 7}, {7, 6}, {6, 4}};
        SVec4 aCorner[8];
        for (int i = 0; i < 8; ++i)
            aCorner[i] = {(i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                          (i & 4) ? box.max.z : box.min.z, 1.0f};
        const SVec4 d = q - p;
        for (const auto &edge : s_aEdge) {
            const SVec4 &e0 = aCorner[edge[0]];
            const SVec4 &e1 = aCorner[edge[1]];
            SVec4 aTU[2];
            ClosestParamsSegmentSegment(p, q, e0, e1, aTU);
            const float fl = LengthSq(p + d * aTU[0].x - (e0 + (e1 - e0) * aTU[1].x));
            if (fl < flBest) {
                flBest = fl;
                fraction = aTU[0].x;
            }
        }
    }
    if (pPoint)
        *pPoint = p + (q - p) * fraction;
    if (pFraction)
        *pFraction = VecSplat(fraction);
    if (pDistance)
        *pDistance = VecSplat(SqrtEst(flBest));
    return fCrosses;
}

namespace {

// Fraction on b0->b1 where it crosses the plane through a0->a1 that contains
// k; false when b runs parallel to that plane (seen along k, parallel to a).
bool FCrossFraction(const SVec4 &k, const SVec4 &a0, const SVec4 &a1, const SVec4 &b0, const SVec4 &b1,
                    float &u)
{
    const SVec4 nA = Cross(a1 - a0, k);
    const float hb0 = Dot3(b0 - a0, nA);
    const float den = hb0 - Dot3(b1 - a0, nA);
    if (std::fabs(den) < s_flCrossDenMin)
        return false;
    u = hb0 / den;
    return true;
}

// Line fractions of a and b where they cross seen along k. aOut[1] is written
// as soon as its own test passes.
bool FCrossParamsAlong(const SVec4 &k, const SVec4 &a0, const SVec4 &a1, const SVec4 &b0, const SVec4 &b1,
                       float *aOut)
{
    return FCrossFraction(k, a0, a1, b0, b1, aOut[1]) && FCrossFraction(k, b0, b1, a0, a1, aOut[0]);
}

} // namespace

bool FSegmentsCrossAlong(const SVec4 &direction, const SVec4 &a0, const SVec4 &a1, const SVec4 &b0,
                         const SVec4 &b1, float *aOut)
{
    return FCrossParamsAlong(direction, a0, a1, b0, b1, aOut) && FIn01(aOut[0]) && FIn01(aOut[1]);
}

bool SegmentsCrossParamsAlong(const SVec4 &direction, const SVec4 &a0, const SVec4 &a1, const SVec4 &b0,
                              const SVec4 &b1, float *aOut)
{
    return FCrossParamsAlong(direction, a0, a1, b0, b1, aOut);
}

bool SegmentsCrossParamsXY(const SVec4 &a0, const SVec4 &a1, const SVec4 &b0, const SVec4 &b1, float *aOut)
{
    const SVec4 dA = a1 - a0;
    const float den = Cross2(b0 - b1, dA);
    if (!(std::fabs(den) >= s_flCrossDenMin))
        return false;
    aOut[1] = Cross2(b0 - a0, dA) / den;

    const SVec4 dB = b1 - b0;
    const float denB = Cross2(a0 - a1, dB);
    if (!(std::fabs(denB) >= s_flCrossDenMin))
        return false;
    aOut[0] = Cross2(a0 - b0, dB) / denB;
    return true;
}

void BarycentricWeights(SVec4 &out, const SVec4 &v0, const SVec4 &v1, const SVec4 &v2, const SVec4 &x)
{
    const SVec4 e0 = v0 - v2;
    const SVec4 e1 = v1 - v2;
    const SVec4 n = Cross(e0, e1);
    if (!(LengthSq(n) > g_flNormalizeMinSq)) {
        // Collinear or coincident corners span no plane: weigh x along the
        // longest edge instead (the third corner gets 0), or all on v0 when
        // the corners coincide.
        const SVec4 *aV[3] = {&v0, &v1, &v2};
        int iBest = 0;
        float flBest = -1.0f;
        for (int i = 0; i < 3; ++i) {
            const float fl = LengthSq(*aV[(i + 1) % 3] - *aV[i]);
            if (fl > flBest) {
                flBest = fl;
                iBest = i;
            }
        }
        float aW[3] = {1.0f, 0.0f, 0.0f};
        if (flBest > g_flNormalizeMinSq) {
            const SVec4 &a = *aV[iBest];
            const SVec4 &b = *aV[(iBest + 1) % 3];
            const float f = Dot3(x - a, b - a) / flBest;
            aW[0] = 0.0f;
            aW[iBest] = 1.0f - f;
            aW[(iBest + 1) % 3] = f;
        }
        out = {aW[0], aW[1], aW[2], aW[2]};
        return;
    }
    const SVec4 m = Cross(n, e1);
    const SVec4 xr = x - v2;
    const float den = Dot3(e0, m);
    const float w0 = Dot3(xr, m) / den;
    const float w1 = Dot3(Cross(xr, e0), n) / den;
    const float w2 = 1.0f - w0 - w1;
    out = {w0, w1, w2, w2};
}

int BallisticClosestTimes(const SVec4 &target, const SVec4 &start, const SVec4 &velocity,
                          const SVec4 &acceleration, float *aTime)
{
    const SVec4 &v = velocity;
    const float g = acceleration.z;
    if (!(std::fabs(g) >= s_flAccelMin)) {
        // No vertical acceleration: a straight path, closest where the
        // offset to the target is perpendicular to the velocity.
        const float flSpeedSq = LengthSq(v);
        aTime[0] =
            flSpeedSq > g_flNormalizeMinSq ? std::max(Dot3(target - start, v) / flSpeedSq, 0.0f) : 0.0f;
        return 1;
    }

    const float h = LengthXY(v);
    const float tApex = -v.z * RecipEst(g);
    if (h < s_flVerticalSpeed) {
        // Nearly vertical: the times at the target's height, or the apex.
        const int cRoot = SolveQuadratic(0.5f * g, v.z, start.z - target.z, aTime);
        if (cRoot > 0)
            return cRoot;
        aTime[0] = std::max(tApex, 0.0f);
        return 1;
    }

    // Measured from the apex, along the horizontal heading; a sideways offset
    // does not move the stationary points.
    const SVec4 apex = start + (v + acceleration * (0.5f * tApex)) * tApex;
    const SVec4 delta = target - apex;
    const SVec4 heading = SVec4{v.x, v.y, 0.0f, 0.0f} * RecipEst(h);
    float x = Dot3(delta, heading);
    const float sigma = x < 0.0f ? -1.0f : 1.0f;
    x = std::fabs(x);
    const float z = delta.z;

    // Depressed cubic tau^3 + p tau + q = 0, with p3 = p / 3 and q2 = -q / 2.
    const float flRecipG2 = RecipEst(g * g);
    const float p = 2.0f * (h * h - g * z) * flRecipG2;
    const float p3 = RecipEst(9.0f) * 3.0f * p;
    const float q2 = h * x * flRecipG2;
    const float disc = q2 * q2 + p3 * p3 * p3;
    if (disc >= 0.0f) {
        // One real root (Cardano).
        const float s = std::sqrt(disc);
        const float a = q2 + s;
        const float b = q2 - s;
        const float r = (a >= 0.0f ? 1.0f : -1.0f) * std::pow(std::fabs(a), s_flThird) +
                        (b >= 0.0f ? 1.0f : -1.0f) * std::pow(std::fabs(b), s_flThird);
        aTime[0] = std::max(sigma * r + tApex, 0.0f);
        return 1;
    }
    // Three real roots (trigonometric form); not sorted.
    const float phi = std::acos(ClampAbs(q2 / std::sqrt(-p3 * p3 * p3), 1.0f));
    const float m = 2.0f * std::sqrt(-p3);
    for (int k = 0; k < 3; ++k)
        aTime[k] = std::max(std::cos(float(k) * s_flTwoPiThirds + phi * s_flThird) * m * sigma + tApex, 0.0f);
    return 3;
}

SVec4 ClosestPointBallisticPath(const SVec4 &target, const SVec4 &start, const SVec4 &velocity,
                                const SVec4 &acceleration, SVec4 *pPoint, SVec4 *pTime, SVec4 *pDistance)
{
    float aTime[3];
    const int cTime = BallisticClosestTimes(target, start, velocity, acceleration, aTime);
    float flBest = FLT_MAX;
    SVec4 point = g_vecZero;
    float time = 0.0f;
    for (int i = 0; i < cTime; ++i) {
        const SVec4 pos = PathPoint(start, velocity, acceleration, aTime[i]);
        const float fl = Length(pos - target);
        if (fl < flBest) {
            flBest = fl;
            point = pos;
            time = aTime[i];
        }
    }
    if (pPoint)
        *pPoint = point;
    if (pTime)
        *pTime = VecSplat(time);
    if (pDistance)
        *pDistance = VecSplat(flBest);
    return point;
}

void ClosestSegmentBallisticPath(const SVec4 &a, const SVec4 &b, const SVec4 &start, const SVec4 &velocity,
                                 const SVec4 &acceleration, float duration, int cSample, float &time,
                                 float &fraction)
{
    time = 0.0f;
    fraction = 0.0f;
    if (cSample < 1)
        return;
    const float flStep = duration * (1.0f / float(cSample));
    float flBest = FLT_MAX;
    float tPrev = 0.0f;
    SVec4 posPrev = start;
    for (int i = 1; i <= cSample; ++i) {
        const float tCur = float(i) * flStep;
        const SVec4 posCur = PathPoint(start, velocity, acceleration, tCur);
        SVec4 aTU[2];
        ClosestParamsSegmentSegment(a, b, posPrev, posCur, aTU);
        const float fl = LengthSq(a + (b - a) * aTU[0].x - (posPrev + (posCur - posPrev) * aTU[1].x));
        if (fl < flBest) {
            flBest = fl;
            time = tPrev + aTU[1].x * (tCur - tPrev);
            fraction = aTU[0].x;
        }
        tPrev = tCur;
        posPrev = posCur;
    }
}

float ClosestParamPointSegment(const SVec4 &p, const SVec4 &a, const SVec4 &b)
{
    // Below this squared length a segment counts as its start.
    constexpr float kflShortSegmentSq = 1e-4f;
    const SVec4 ab = b - a;
    const float abSq = LengthSq(ab);
    if (abSq < kflShortSegmentSq)
        return 0.0f;
    const float u = Dot3(p - a, ab) / abSq;
    return u < 0.0f ? 0.0f : u > 1.0f ? 1.0f : u;
}

namespace {

// The point of the segment nearest to p; a segment shorter than 1e-2 gives its start.
SVec4 ClosestOnEdge(const SVec4 &p, const SVec4 &start, const SVec4 &end)
{
    const SVec4 e = end - start;
    const float lenSq = LengthSq(e);
    const float t = lenSq < 1e-4f ? 0.0f : std::clamp(Dot3(p - start, e) / lenSq, 0.0f, 1.0f);
    return start + e * t;
}

} // namespace

SVec4 ClosestPointOnTriangleEdges(const SVec4 &p, const SVec4 &a, const SVec4 &b, const SVec4 &c, float *pdist)
{
    const SVec4 aq[3] = {ClosestOnEdge(p, a, b), ClosestOnEdge(p, a, c), ClosestOnEdge(p, b, c)};
    int iBest = 0;
    float distSqBest = LengthSq(aq[0] - p);
    for (int i = 1; i < 3; ++i) {
        const float distSq = LengthSq(aq[i] - p);
        if (distSq < distSqBest) {
            distSqBest = distSq;
            iBest = i;
        }
    }
    if (pdist)
        *pdist = std::sqrt(distSqBest);
    return aq[iBest];
}

SVec4 ClosestPointOnTriangle(const SVec4 &p, const SVec4 &a, const SVec4 &b, const SVec4 &c, float *pdist)
{
    SVec4 plane;
    if (!FPlaneFromTriangle(plane, a, b, c))
        return ClosestPointOnTriangleEdges(p, a, b, c, pdist);
    SVec4 r = p - plane * (Dot3(plane, p) - plane.w);
    r.w = p.w;
    const SVec4 *aCorner[4] = {&a, &b, &c, &a};
    for (int i = 0; i < 3; ++i) {
        const SVec4 &start = *aCorner[i];
        const SVec4 &end = *aCorner[i + 1];
        if (Dot3(Cross(start - p, end - p), plane) < 0.0f) {
            r = ClosestOnEdge(r, start, end);
            break;
        }
    }
    if (pdist)
        *pdist = Length(r - p);
    return r;
}
