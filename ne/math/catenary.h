#pragma once

struct SVec4;
struct SCurveKey;
template <class T> class CAry;

// A cable hanging between two anchors (z up, sag along -z). Positions are
// in centimetres; the shape parameters give c = shape.x / (shape.z *
// shape.y) metres, the ratio of horizontal tension to weight per length (a
// larger c is a tighter line). Where no hanging curve exists (anchors on
// one vertical, c not a positive finite number) the cable runs straight
// between the anchors.

// Appends samples from a to b about spacing centimetres of arc apart: a
// with time 0, inner samples with their fraction of the arc length, b with
// time 1; tangents zero. Returns b's key. A spacing that gives no
// representable sample count makes no inner samples.
SCurveKey *CurveShapeAsinh(const SVec4 &a, const SVec4 &b, const SVec4 &shape, float spacing,
                           CAry<SCurveKey> &aryKey);
// The point of the cable from q to p at horizontal distance x (centimetres)
// from q: x = 0 gives q, x = the horizontal span gives p.
void CurveShapeAsinhPoint(SVec4 &out, const SVec4 &q, const SVec4 &p, const SVec4 &shape, float x);
