#pragma once

struct SVec4;

// Uniform Catmull-Rom point between p1 (t = 0) and p2 (t = 1) with the
// outer points p0 and p3; all four lanes are combined alike.
void CatmullRomWeights(SVec4 &out, const SVec4 &p0, const SVec4 &p1, const SVec4 &p2, const SVec4 &p3,
                       float t);
// The segment from point i to point i + 1 of a list, each point taken with
// w = 1. Missing neighbours are extrapolated linearly; an index outside the
// list is brought to its nearest end, and an empty list gives the origin.
void CatmullRomSegment(SVec4 &out, int count, const SVec4 *aPoint, int i, float t);
