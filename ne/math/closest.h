#pragma once

#include "ne/math/vec.h"

// Closest points of segments and ballistic paths. A segment is given by its
// ends, a fraction t placing start + (end - start) t. A ballistic path is
// (start, velocity, acceleration): position(t) = start + velocity t +
// acceleration t^2 / 2, gravity along z. Null optional outputs are skipped;
// scalar results written as SVec4 fill all four lanes.

// The fraction of a->b nearest to p, clamped to [0, 1]; 0 for a segment shorter than 1e-2
// (squared length below 1e-4).
float ClosestParamPointSegment(const SVec4 &p, const SVec4 &a, const SVec4 &b);

// aOut[0] = t on p->q and aOut[1] = u on r->s, both in [0, 1], of the
// closest points of the two segments.
void ClosestParamsSegmentSegment(const SVec4 &p, const SVec4 &q, const SVec4 &r, const SVec4 &s,
                                 SVec4 *aOut /* [2] */);

// Seen along the direction, the segments a and b cross within both; aOut =
// (t on a, u on b).
bool FSegmentsCrossAlong(const SVec4 &direction, const SVec4 &a0, const SVec4 &a1, const SVec4 &b0,
                         const SVec4 &b1, float *aOut /* [2] */);
// The same for the lines, without the range test.
bool SegmentsCrossParamsAlong(const SVec4 &direction, const SVec4 &a0, const SVec4 &a1, const SVec4 &b0,
                              const SVec4 &b1, float *aOut /* [2] */);
// The lines cross in the ground plane; aOut = (t on a, u on b).
bool SegmentsCrossParamsXY(const SVec4 &a0, const SVec4 &a1, const SVec4 &b0, const SVec4 &b1,
                           float *aOut /* [2] */);

// (w0, w1, w2, w2) of x projected onto the triangle's plane.
void BarycentricWeights(SVec4 &out, const SVec4 &v0, const SVec4 &v1, const SVec4 &v2, const SVec4 &x);

// Times (1 to 3, written to aTime) at which the distance from the path to
// the target is stationary; the acceleration is taken as vertical.
int BallisticClosestTimes(const SVec4 &target, const SVec4 &start, const SVec4 &velocity,
                          const SVec4 &acceleration, float *aTime /* [3] */);
// The path point closest to the target among those times.
SVec4 ClosestPointBallisticPath(const SVec4 &target, const SVec4 &start, const SVec4 &velocity,
                                const SVec4 &acceleration, SVec4 *pPoint, SVec4 *pTime, SVec4 *pDistance);
// Closest approach of segment a->b to the path over [0, duration], sampled as
// cSample chords: the path time and the segment fraction.
void ClosestSegmentBallisticPath(const SVec4 &a, const SVec4 &b, const SVec4 &start, const SVec4 &velocity,
                                 const SVec4 &acceleration, float duration, int cSample, float &time,
                                 float &fraction);

// The point of the triangle a, b, c nearest to p, and its distance in *pdist (may be null): p
// projected onto the plane, then clamped onto the first edge (a->b, b->c, c->a) it lies outside
// of. A degenerate triangle falls back to ClosestPointOnTriangleEdges.
SVec4 ClosestPointOnTriangle(const SVec4 &p, const SVec4 &a, const SVec4 &b, const SVec4 &c, float *pdist);
// The nearest of p's closest points on the segments a-b, a-c and b-c (ties prefer a-b, then
// a-c), and its distance in *pdist (may be null).
SVec4 ClosestPointOnTriangleEdges(const SVec4 &p, const SVec4 &a, const SVec4 &b, const SVec4 &c,
                                  float *pdist);
