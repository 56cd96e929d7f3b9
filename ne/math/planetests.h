#pragma once

#include "ne/math/vec.h"

#include <cstdint>

struct SXform;

// Helpers of the hero code, navigation and the pair solver. Here a point p is inside a
// plane when Dot3(normal, p) - w <= 0, the reverse of the half-space convention of plane.h.

// A node of a two-dimensional tree of dividing lines a x + b y = c. Each child is a node
// offset counted from this node (>= 0) or a negative leaf code.
struct SPlaneTreeNode
{
    float a, b, c;
    int16_t lo; // where a x + b y < c
    int16_t hi; // where a x + b y >= c
};
static_assert(sizeof(SPlaneTreeNode) == 16);

// A contact of the pair solver: two points and two planes; the rest is not transformed.
struct alignas(16) SContactRecord
{
    SVec4 posA;
    SVec4 posB;
    SVec4 planeA;
    SVec4 planeB;
    uint8_t abRest[48];
};
static_assert(sizeof(SContactRecord) == 112);

// True when cPlane <= 0 or the point is inside every plane; a NaN distance counts as outside.
bool FPointInsidePlanes(int cPlane, const SVec4 *aPlane, const SVec4 &point);
// The negative leaf code where the walk from the root ends.
int PlaneTreeLookup(const SPlaneTreeNode *pnodeRoot, const SVec4 &point);
// Moves points and planes of each record by the affine transform, in place; the planes'
// normals come out of unit length unless their squared length is not above 1e-30.
void TransformContacts(const SXform &xf, int cRecord, SContactRecord *aRecord);
// A plane carried by a transform, given the rows of its inverse transpose (SXform::InverseTranspose3)
// and its translation: the normal mapped and renormalised (unless its squared length is not above
// 1e-30), the offset recomputed.
SVec4 TransformPlane(const SVec4 &plane, const SVec4 *aRowIT, const SVec4 &translation);
