#pragma once

#include "ne/math/curve.h"
#include "ne/math/minimize.h"

// Costs over a curve's time that carry the curve queries into the line
// search. Each evaluates the curve, so it moves the curve's caches.

// |P(t) - q|^2 after the projection.
class CCurvePointDistFunc final : public CSampledFunc
{
public:
    CCurvePointDistFunc(CCurve &curve, const SVec4 &q, const SCurveProjection *pProj)
        : m_pcurve(&curve), m_q(q), m_pProj(pProj)
    {
    }
    float Eval(float t) override;

    CCurve *m_pcurve;
    SVec4 m_q;
    const SCurveProjection *m_pProj; // null: offsets as they are
};

// Squared distance from P(t) to its nearest point on the segment a->b.
class CCurveSegmentDistFunc final : public CSampledFunc
{
public:
    CCurveSegmentDistFunc(CCurve &curve, const SVec4 &a, const SVec4 &b) : m_pcurve(&curve), m_a(a), m_b(b) {}
    float Eval(float t) override;

    CCurve *m_pcurve;
    SVec4 m_a;
    SVec4 m_b;
};

// | sigma |P(t) - start| - d |, sigma = -1 for times more than half the
// curve's last key time behind tStart (modulo that time): the chord length
// d wanted ahead of start, not behind it.
class CCurveChordDistFunc final : public CSampledFunc
{
public:
    CCurveChordDistFunc(CCurve &curve, float tStart, const SVec4 &start, float d)
        : m_pcurve(&curve), m_tStart(tStart), m_start(start), m_d(d)
    {
    }
    float Eval(float t) override;

    CCurve *m_pcurve;
    float m_tStart;
    SVec4 m_start;
    float m_d;
};
