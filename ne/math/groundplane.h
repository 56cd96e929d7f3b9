#pragma once

struct SVec4;
template <class T> struct SAryHeader;
template <class T> class CScratchAry;

// Geometry in the ground plane: only x and y enter distances and directions.
// Point lists are scratch arrays on the caller's frame; the list operations
// work from the count on entry (or a start index), so earlier points stay
// untouched.

// The tangent point from p to the circle (centre, radius in w): axis
// (0, 0, 1) gives the right-hand one seen from p facing the centre, (0, 0, -1)
// the left-hand one. False when p is inside the circle or at its centre; out
// keeps p's height then (as every produced point does; w carries no meaning).
bool TangentPointXY(const SVec4 &p, const SVec4 &circle, const SVec4 &axis, SVec4 &out);
// Appends both tangent points (right-hand first), then removes near-duplicates.
void TangentPointsXY(const SVec4 &p, const SVec4 &centre, float radius, float tolerance,
                     CScratchAry<SVec4> &list);
// Appends where segment a -> b crosses the circle (ends inside it, and
// crossings exactly at an end, add nothing), then removes near-duplicates.
void SegmentCircleCrossingsXY(const SVec4 &a, const SVec4 &b, const SVec4 &centre, float radius,
                              float tolerance, CScratchAry<SVec4> &list);
// Removes the points from iStart on that lie closer than the tolerance to an
// earlier point (from iStart on); the lower index survives, order is not kept.
void DedupePointsXY(float tolerance, int iStart, CScratchAry<SVec4> &list);

// Inside or on the boundary of a convex polygon listed counter-clockwise
// seen from above; no vertices accept every point.
bool FPointInConvexPolygonXY(const SVec4 &p, int n, const SVec4 *aVertex);
bool FPointInConvexPolygonXY(const SVec4 &p, const SAryHeader<SVec4> &aryVertex);

// qsort comparison of SVec4 elements by x: -1, 0 or 1.
int CompareVecX(const void *pa, const void *pb);
