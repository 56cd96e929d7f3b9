#pragma once

#include "ne/math/vec.h"

struct SSphere;

// Segment against a sphere: entry and exit points, their tangent planes
// (unit normal from the centre, and n.p in w) and the fractions along a->b.
// Users may append fields; SegmentSphereContact writes only these.
struct SSegmentContact
{
    SVec4 posEntry;
    SVec4 posExit;
    SVec4 planeEntry;
    SVec4 planeExit;
    float uEntry; // [0, 1]
    float uExit;  // [0, 1]
};

// The line a->b meets the sphere; aU gets both line fractions, unclamped.
bool SegmentSphereHit(const SVec4 &a, const SVec4 &b, const SSphere &s, float *aU /* [2] */);
// Some point of the segment lies strictly inside the sphere.
bool FSegmentTouchesSphere(const SVec4 &a, const SVec4 &b, const SSphere &s);
// The segment meets the sphere; aU gets entry and exit clamped to [0, 1].
bool SegmentSphereIntersect(const SVec4 &a, const SVec4 &b, const SSphere &s, float *aU /* [2] */);
// Number of records written (0 or 1).
int SegmentSphereContact(const SSphere &s, const SVec4 &a, const SVec4 &b, int capacity,
                         SSegmentContact *aContact);
// Two circles in the ground plane moving linearly over one step. On contact
// aOut = the contact interval, otherwise a time and the separation there.
bool MovingSpheresIntersect(const SVec4 &posB0, const SVec4 &posB1, const SVec4 &r0, const SVec4 &r1,
                            const SVec4 &posA0, const SVec4 &posA1, float *aOut /* [2] */);
// Plane: normal in x, y, z, offset in w. True when a and b lie on opposite
// sides; out = the crossing point.
bool FSegmentCrossesPlane(const SVec4 &plane, const SVec4 &a, const SVec4 &b, SVec4 &out);
