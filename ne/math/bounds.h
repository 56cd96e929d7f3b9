#pragma once

#include "ne/math/vec.h"

struct SXform;
struct SSphere;

// Axis-aligned box, compared and combined lane by lane in all four lanes;
// tests read x, y and z only (or x and y for the ...XY tests).
struct alignas(16) SAabb
{
    SVec4 min;
    SVec4 max;

    static void FromPoints(int n, const SVec4 *aPoint, SAabb *pOut);
    // out may alias an input.
    static void Union(const SAabb &a, const SAabb &b, SAabb &out);
    static void Intersection(const SAabb &a, const SAabb &b, SAabb &out);
    static void Grow(SAabb &box, const SVec4 &v);
    // Lane-wise min and max with p: grows a box (from g_aabbEmpty) by a point.
    static void AddPoint(SAabb &box, const SVec4 &p)
    {
        box.min = VecMin(box.min, p);
        box.max = VecMax(box.max, p);
    }
    static bool FOverlapsXY(const SAabb &a, const SAabb &b);
    static bool FIntersectsSphere(const SAabb &box, const SSphere &s);
    static bool FIntersectsCircleXY(const SAabb &box, const SSphere &s);
    static void SignedDistance(const SAabb &box, SVec4 &out, const SVec4 &point);
    static bool FIntersectsConvexVolume(const SAabb &box, const SXform &m, int n, const SVec4 *aPlane);
    static bool FIntersectsSegment(const SAabb &box, const SVec4 &a, const SVec4 &b, SVec4 *pOut);
    static bool FSegmentOverlapsXY(const SAabb &box, const SVec4 &a, const SVec4 &b, SVec4 *pOut);
    static bool SegmentClosest(const SAabb &box, const SVec4 &p, const SVec4 &q, SVec4 *pPoint,
                               SVec4 *pFraction, SVec4 *pDistance);

    // The box of the box under m: its centre transformed, half extent the sum of the absolute
    // rotation rows scaled by the half extents. Exact for affine m, never smaller than the box of
    // the transformed corners. out may alias box.
    static void Transform(const SAabb &box, const SXform &m, SAabb &out);
    // The eight corners through m, corner i taking x, y, z from max when bit
    // 0, 1, 2 of i is set.
    static void TransformCorners(const SAabb &box, const SXform &m, SVec4 *aCornerOut /* [8] */);
    // The four bottom corners through m, counter-clockwise seen from above, on z = 0.
    static void FootprintXY(const SAabb &box, const SXform &m, SVec4 *aCornerOut /* [4] */);
};
static_assert(sizeof(SAabb) == 32);

// The empty box that boxes are grown from by adding points.
inline constexpr SAabb g_aabbEmpty = {
    {3.4028235e38f, 3.4028235e38f, 3.4028235e38f, 3.4028235e38f},
    {-3.4028235e38f, -3.4028235e38f, -3.4028235e38f, -3.4028235e38f},
};

// Sphere: centre in x, y, z, radius in w.
struct alignas(16) SSphere : SVec4
{
    SSphere() = default;
    constexpr SSphere(float x_, float y_, float z_, float r_) : SVec4{x_, y_, z_, r_} {}
    constexpr explicit SSphere(const SVec4 &v) : SVec4(v) {}

    static bool FIntersectionCircle(const SSphere &s1, const SSphere &s2, SVec4 &centre, SVec4 &normal,
                                    SVec4 &radius);
};
static_assert(sizeof(SSphere) == 16);
