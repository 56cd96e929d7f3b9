#pragma once

#include "ne/math/vec.h"

struct SXform;
struct SCapsuleZ;

// Upright shapes for character proximity queries. Heights never enter the
// ground-plane geometry: the tests take the closest points in x, y and pick
// the heights separately (the middle of the overlap of the two height ranges,
// or the facing ends when the ranges are apart). The tests write their
// outputs only when they return true; shapes exactly at the sum of their
// radii touch.

// A circular column: a vertical segment at a ground position swept by a sphere.
struct SCylinderZ
{
    SVec4 centre; // ground position in x, y (the transform's whole translation)
    float radius;
    float zMin; // world units
    float zMax;

    // centre = row 3 of m; the height range is [zLow, zHigh] above m's z.
    static void Init(SCylinderZ &out, const SXform &m, float radius, float zLow, float zHigh);
    static bool FTouchesCylinder(const SCylinderZ &s, const SCylinderZ &o, SVec4 &posS, SVec4 &posO);
    // t = fraction along o's segment.
    static bool FTouchesCapsule(const SCylinderZ &s, const SCapsuleZ &o, SVec4 &posS, float &t, SVec4 &posO);
};

// A wall-like slab: a horizontal segment present at every height of a range,
// swept by a sphere.
struct SCapsuleZ
{
    SVec4 a; // segment ends in x, y; z holds the transform's height, unused by the tests
    SVec4 b;
    float radius;
    float zMin; // world units
    float zMax;

    // The segment row 3 +- row 2 of m, flattened and shortened by the radius
    // at each end; heights as SCylinderZ::Init.
    static void Init(SCapsuleZ &out, const SXform &m, float radius, float zLow, float zHigh);
    // tS, tO = fractions along s's and o's segments.
    static bool FTouchesCapsule(const SCapsuleZ &s, const SCapsuleZ &o, float &tS, SVec4 &posS, float &tO,
                                SVec4 &posO);
};
