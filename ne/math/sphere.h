#pragma once

#include "ne/math/bounds.h"

// Bounding spheres and sphere tests. Distances and dot products use x, y, z.

// Centre of the points' bounding box, radius to the farthest point. Null
// when pOut is null.
SSphere *SphereFromPoints(SSphere *pOut, int n, const SVec4 *aPoint);
// Centre of the box around all spheres, radius reaching the farthest surface.
SSphere *SphereFromSpheres(SSphere *pOut, int n, const SSphere *aSphere);

// A cone sector: apex, unit axis, half-angle given by its cosine, and range
// (lane x of range and cosHalfAngle is read).
bool FSphereIntersectsCone(const SSphere &s, const SVec4 &apex, const SVec4 &range, const SVec4 &axis,
                           const SVec4 &cosHalfAngle);
// True exactly when the centre lies closer than the radius to the triangle
// (up to rounding at the boundary).
bool FSphereIntersectsTriangle(const SSphere &s, const SVec4 &v0, const SVec4 &v1, const SVec4 &v2);
// Solid angle in steradians, in [0, 2 pi], of the triangle whose corners are
// given relative to the observer; the winding does not matter.
float SolidAngleTriangle(const SVec4 &a, const SVec4 &b, const SVec4 &c);
