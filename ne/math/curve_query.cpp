#include "ne/math/bounds.h"
#include "ne/math/closest.h"
#include "ne/math/curve.h"
#include "ne/math/curvefunc.h"
#include "ne/math/scalar.h"
#include "ne/math/segment.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

constexpr float s_flShortSegmentSq = 1e-4f;
constexpr float s_flSameTime = 1e-4f;

// The part of v that counts as distance under the projection.
SVec4 ProjectOffset(const SCurveProjection *pProj, const SVec4 &v)
{
    if (!pProj)
        return v;
    switch (pProj->mode) {
    case SCurveProjection::kModeRemoveAxis:
        return v - pProj->axis * Dot3(v, pProj->axis);
    case SCurveProjection::kModeAlongAxis:
        return pProj->axis * Dot3(v, pProj->axis);
    case SCurveProjection::kModeZero:
        return g_vecZero;
    default:
        return v;
    }
}

// Squared distance from p to its nearest point on a->b; a segment shorter
// than 1e-4 squared counts as its start.
float SegmentDistSq(const SVec4 &p, const SVec4 &a, const SVec4 &b)
{
    return LengthSq(p - VecLerp(a, b, ClosestParamPointSegment(p, a, b)));
}

struct SCurveHit
{
    SVec4 pos;
    SVec4 dir;
    float time;
};

void WriteHit(const SCurveHit &hit, float dist, SVec4 *pPos, SVec4 *pDir, float *pTime, float *pDist)
{
    if (pPos)
        *pPos = hit.pos;
    if (pDir)
        *pDir = hit.dir;
    if (pTime)
        *pTime = hit.time;
    if (pDist)
        *pDist = dist;
}

} // namespace

float CCurvePointDistFunc::Eval(float t)
{
    SVec4 pos;
    m_pcurve->Evaluate(t, &pos, nullptr, nullptr);
    return LengthSq(ProjectOffset(m_pProj, pos - m_q));
}

float CCurveSegmentDistFunc::Eval(float t)
{
    SVec4 pos;
    m_pcurve->Evaluate(t, &pos, nullptr, nullptr);
    return SegmentDistSq(pos, m_a, m_b);
}

float CCurveChordDistFunc::Eval(float t)
{
    SVec4 pos;
    m_pcurve->Evaluate(t, &pos, nullptr, nullptr);
    const float tLast = m_pcurve->keys[m_pcurve->count - 1].time;
    const float sigma = FmodPositive(t - m_tStart, tLast) > 0.5f * tLast ? -1.0f : 1.0f;
    return std::fabs(sigma * Length(pos - m_start) - m_d);
}

void CCurve::OutputsAtTime(float t, SVec4 *pPos, SVec4 *pDir, float *pTime, float *pDist)
{
    if (pPos || pDir)
        Evaluate(t, pPos, pDir, nullptr);
    if (pTime)
        *pTime = t;
    if (pDist)
        *pDist = DistanceAtTime(t);
}

void CCurve::ClosestPointCoarse(const SVec4 &q, const SCurveProjection *pProj, SVec4 *pPos, SVec4 *pDir,
                                float *pTime, float *pDist)
{
    if (count < 2) {
        WriteHit({PosKey(0), g_vecZero, 0.0f}, 0.0f, pPos, pDir, pTime, pDist);
        return;
    }
    float best = FLT_MAX;
    float time = -1.0f;
    SVec4 prev = PosKey(0);
    for (int i = 1; i < count; ++i) {
        const SVec4 cur = PosKey(i);
        const SVec4 chord = cur - prev;
        const SVec4 w = ProjectOffset(pProj, chord);
        const float wSq = LengthSq(w);
        if (wSq > 0.0f) {
            const float g = std::clamp(Dot3(ProjectOffset(pProj, q - prev), w) * RecipEst(wSq), 0.0f, 1.0f);
            const SVec4 W = prev + chord * g;
            const float L = Length(ProjectOffset(pProj, q - W));
            if (L < best) {
                best = L;
                time = (1.0f - g) * keys[i - 1].time + g * keys[i].time;
                if (kind == CURVEK_Linear) {
                    if (pPos)
                        *pPos = W;
                    if (pDir)
                        *pDir = DirOf(chord);
                }
            }
        }
        prev = cur;
    }
    if (kind != CURVEK_Linear) {
        // The chords only seed the search on the curve itself.
        ClosestPointFrom(q, time, pProj, pPos, pDir, pTime, pDist);
        return;
    }
    if (pTime)
        *pTime = time;
    if (pDist)
        *pDist = DistanceAtTime(time);
}

void CCurve::ClosestPointFrom(const SVec4 &q, float tStart, const SCurveProjection *pProj, SVec4 *pPos,
                              SVec4 *pDir, float *pTime, float *pDist)
{
    if (kind == CURVEK_Linear) {
        ClosestPointLinear(q, tStart, pProj, pPos, pDir, pTime, pDist);
        return;
    }
    CCurvePointDistFunc func(*this, q, pProj);
    float t;
    CSampledFunc::GoldenSectionMinimize(func, tStart, SearchStep(), &t, nullptr);
    OutputsAtTime(ClampTime(t), pPos, pDir, pTime, pDist);
}

void CCurve::ClosestPointLinear(const SVec4 &q, float tStart, const SCurveProjection *pProj, SVec4 *pPos,
                                SVec4 *pDir, float *pTime, float *pDist)
{
    if (count < 2) {
        WriteHit({PosKey(0), g_vecZero, 0.0f}, 0.0f, pPos, pDir, pTime, pDist);
        return;
    }
    // Walk the chords from the segment holding tStart until the query point
    // falls within one; walk 1 forwards, -1 backwards, 0 not yet moved.
    int i = SegmentAtTime(tStart, nullptr, nullptr);
    int iPrev = i;
    int walk = 0;
    int seg = i;
    float frac = 0.0f;
    const int cSeg = count - 1;
    for (int cStep = 0;; ++cStep) {
        const SVec4 p0 = PosKey(i);
        const SVec4 m = ProjectOffset(pProj, PosKey(i + 1) - p0);
        const float w = Length(m);
        if (!(w > 0.0f)) {
            // No extent along the projection: nothing to walk by.
            seg = i;
            frac = 0.0f;
            break;
        }
        const float g = Dot3(ProjectOffset(pProj, q - p0), m) / w;
        if (g >= 0.0f && g <= w) {
            seg = i;
            frac = g / w;
            break;
        }
        if (cStep >= cSeg) {
            // A looping walk that has seen every chord settles where it is.
            seg = i;
            frac = g > w ? 1.0f : 0.0f;
            break;
        }
        if (g > w) {
            if (walk < 0) {
                seg = iPrev;
                frac = 0.0f;
                break;
            }
            if (i < count - 2 || loop) {
                iPrev = i;
                i = i < count - 2 ? i + 1 : 0;
                walk = 1;
                continue;
            }
            seg = i;
            frac = 1.0f;
            break;
        }
        if (walk > 0) {
            seg = iPrev;
            frac = 1.0f;
            break;
        }
        if (i == 0 && !loop) {
            seg = 0;
            frac = 0.0f;
            break;
        }
        iPrev = i;
        i = i > 0 ? i - 1 : count - 2;
        walk = -1;
    }
    const SVec4 p0 = PosKey(seg);
    const SVec4 p1 = PosKey(seg + 1);
    const float time = (1.0f - frac) * keys[seg].time + frac * keys[seg + 1].time;
    WriteHit({VecLerp(p0, p1, frac), DirOf(p1 - p0), time}, pDist ? DistanceAtTime(time) : 0.0f, pPos, pDir,
             pTime, pDist);
}

void CCurve::EvalAtDistance(const SVec4 &q, float dStart, const SCurveProjection *pProj, SVec4 *pPos,
                            SVec4 *pDir, float *pTime, float *pDist)
{
    ClosestPointFrom(q, TimeAtDistance(dStart), pProj, pPos, pDir, pTime, pDist);
}

void CCurve::NearestApproachToSegment(const SVec4 &a, const SVec4 &b, SVec4 *pPos, float *pTime, float *pDist)
{
    SVec4 posBest = g_vecZero;
    float timeBest = 0.0f;
    float distBest = 0.0f;
    const float tLast = keys[count - 1].time;
    if (tLast > 0.0f) {
        // Restart at every whole time unit so that a curve passing the
        // segment more than once is not missed.
        CCurveSegmentDistFunc func(*this, a, b);
        const float step = SearchStep();
        float best = FLT_MAX;
        float s = 0.0f;
        do {
            float t;
            CSampledFunc::GoldenSectionMinimize(func, s, step, &t, nullptr);
            t = ClampTime(t);
            SVec4 pos;
            Evaluate(t, &pos, nullptr, nullptr);
            const float dist = DistanceAtTime(t);
            const float L = SegmentDistSq(pos, a, b);
            if (L < best) {
                best = L;
                posBest = pos;
                timeBest = t;
                distBest = dist;
            }
            s = std::trunc(t > s ? t : s) + 1.0f;
        } while (s < tLast);
    }
    if (pPos)
        *pPos = posBest;
    if (pTime)
        *pTime = timeBest;
    if (pDist)
        *pDist = distBest;
}

void CCurve::ClosestPointInTimeRangeXY(const SVec4 &q, float t1, float t2, SVec4 *pPos, SVec4 *pDir,
                                       float *pTime, float *pDist)
{
    const float a = t1 < t2 ? t1 : t2;
    const float b = t1 < t2 ? t2 : t1;
    SCurveHit hit;
    hit.time = a;
    Evaluate(a, &hit.pos, &hit.dir, nullptr);
    if (!FNearlyEqual(a, b, s_flSameTime)) {
        // Chords from the point at a through the keys inside (a, b) to the
        // point at b. Each chord's time runs between its own ends, so the
        // time found always lies in the range and matches the point.
        float best = FLT_MAX;
        SVec4 o = hit.pos;
        float tO = a;
        auto chord = [&](const SVec4 &u, float tU) {
            const SVec4 w = u - o;
            const float wSq = LengthSqXY(w);
            const float g = wSq < s_flShortSegmentSq ? 0.0f : std::clamp(DotXY(q - o, w) / wSq, 0.0f, 1.0f);
            const SVec4 G = o + w * g;
            const float L = LengthXY(q - G);
            if (L < best) {
                best = L;
                hit = {G, DirOf(w), tO + g * (tU - tO)};
            }
            o = u;
            tO = tU;
        };
        int iKeyAtB = -1;
        for (int i = 0; i < count; ++i) {
            const float tKey = keys[i].time;
            if (tKey > a && tKey < b)
                chord(PosKey(i), tKey);
            else if (tKey == b)
                iKeyAtB = i;
        }
        SVec4 posB;
        if (iKeyAtB >= 0)
            posB = PosKey(iKeyAtB);
        else
            Evaluate(b, &posB, nullptr, nullptr);
        chord(posB, b);
    }
    WriteHit(hit, pDist ? DistanceAtTime(hit.time) : 0.0f, pPos, pDir, pTime, pDist);
}

void CCurve::LastPointInSphere(const SSphere &sphere, SVec4 *pPos, float *pTime, float *pDist)
{
    const float rSq = sphere.w * sphere.w;
    const SVec4 centre = WithW(sphere, 1.0f);
    for (int i = count - 2; i >= 0; --i) {
        const SVec4 e = PosKey(i + 1);
        float tau;
        float aU[2];
        if (LengthSq(centre - e) <= rSq) {
            tau = keys[i + 1].time;
        } else if (SegmentSphereIntersect(e, PosKey(i), sphere, aU)) {
            const float v = aU[0] < aU[1] ? aU[0] : aU[1];
            tau = (1.0f - v) * keys[i + 1].time + v * keys[i].time;
        } else {
            continue;
        }
        OutputsAtTime(tau, pPos, nullptr, pTime, pDist);
        return;
    }
    // No chord reaches the sphere: the curve's point nearest its centre.
    ClosestPointCoarse(centre, nullptr, pPos, nullptr, pTime, pDist);
}

void CCurve::AdvanceByDistance(float tStart, float d, SVec4 *pPos, SVec4 *pDir, float *pTime, float *pDist)
{
    SVec4 start;
    Evaluate(tStart, &start, nullptr, nullptr);
    const float tGuess = TimeAtDistance(DistanceAtTime(tStart) + d);
    CCurveChordDistFunc func(*this, tStart, start, d);
    float t;
    CSampledFunc::GoldenSectionMinimize(func, tGuess, SearchStep(), &t, nullptr);
    OutputsAtTime(ClampTime(t), pPos, pDir, pTime, pDist);
}
