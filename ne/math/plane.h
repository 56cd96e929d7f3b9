#pragma once

#include "ne/math/vec.h"

// A plane is an SVec4: unit normal in x, y, z and offset d in w. The plane
// is n.x = d, the signed distance of a point n.x - d, and its inside (front)
// is where that is >= 0. The boolean operations leave their outputs untouched
// when they return false; returned points have w = 1.

// Normal by the right-hand rule (counter-clockwise seen from above gives
// (0, 0, 1)); false for a degenerate triangle.
bool FPlaneFromTriangle(SVec4 &plane, const SVec4 &v0, const SVec4 &v1, const SVec4 &v2);
// The line where two planes meet: its point nearest the origin and its unit
// direction; false when the planes are parallel.
bool FIntersectTwoPlanes(const SVec4 &plane1, const SVec4 &plane2, SVec4 &point, SVec4 &direction);
// False when the three planes do not meet in a single point.
bool FIntersectThreePlanes(const SVec4 &plane1, const SVec4 &plane2, const SVec4 &plane3, SVec4 &point);
// A point of the wedge inside both planes taken for c: c itself, its
// projection onto one plane, or onto the line where they meet.
SVec4 &ClampToWedge(SVec4 &out, const SVec4 &plane1, const SVec4 &plane2, const SVec4 &c);
// The point inside all n planes nearest to p (w carries no meaning). Work
// memory lives on the calling thread's scratch stack; any thread may call it.
SVec4 &ProjectIntoHalfSpaces(SVec4 &out, const SVec4 &p, int n, const SVec4 *aPlane);
// The point nearest to p on every one of the n planes (their common span), by least squares over
// the planes' Gram matrix; p itself for n = 0. Work memory as above.
SVec4 &ProjectOntoSpan(SVec4 &out, const SVec4 &p, int n, const SVec4 *aPlane);
