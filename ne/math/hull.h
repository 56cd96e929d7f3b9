#pragma once

#include "ne/core/scratchary.h"
#include "ne/math/vec.h"

#include <cstdint>

// Convex hull of a point cloud in 3D. The result arrays are bound to the
// scratch frame open at construction and valid inside it; the builder's own
// working memory comes and goes with a frame of its own.
struct SConvexHull
{
    struct SEdge
    {
        int32_t iVert; // into aVerts
        int32_t iFace; // the face across the edge ending at this entry; -1 for entry 0
    };
    struct SFace
    {
        SVec4 plane;    // unit normal, distance in w: outside where p.n - w > tolerance
        int32_t cEntry; // always 4: three vertices and the first again
        SEdge *pEdge;   // the face's first entry in aEdges
    };

    SConvexHull();
    SConvexHull(const SConvexHull &) = delete;
    SConvexHull &operator=(const SConvexHull &) = delete;

    // Replaces the contents by the hull of the points (lane x of tolerance is
    // the distance a point must lie beyond a face to count as outside). False,
    // with empty arrays, when the points span no volume beyond the tolerance
    // or the arrays' frame is no longer the innermost one.
    bool Build(int count, const SVec4 *aPoint, const SVec4 &tolerance);

    SVec4 tolerance; // the same value in all lanes
    CScratchAry<SVec4> aVerts;
    CScratchAry<SFace> aFaces;
    CScratchAry<SEdge> aEdges;
    CScratchAry<int32_t> aSourceIndex; // per vertex, its input point
};

// Unit normal of (b - a) x (c - a) in x, y, z (the +x axis for a degenerate
// triangle); in w the mean of the three points' distances along it.
SVec4 PlaneFromThreeVertices(const SVec4 &a, const SVec4 &b, const SVec4 &c);

// 2D hulls over x and y, counter-clockwise from the lowest point. Points
// closer than the tolerance count as one; points with a non-finite x or y
// take no part.

// Reorders the points so that the first n are the hull, and returns n.
int ConvexHull2DPoints(int count, SVec4 *aPoint, float tolerance);
// Appends the points to the array (callers pass it empty) and reduces its
// contents to their hull.
void ConvexHull2DAppend(int count, const SVec4 *aPoint, CScratchAry<SVec4> &ary, float tolerance);

// A scratch array of vectors that can reduce itself to its 2D hull.
class CVec4Ary : public CScratchAry<SVec4>
{
public:
    using CScratchAry<SVec4>::CScratchAry;
    void ConvexHull2D(float tolerance);
};

// Appends the outline of the polyline or polygon grown by radius, with arcs
// of `segments` points at its corners (x and y only).
void InflatePolygon2D(const SVec4 *aPoint, int count, float radius, int segments, CScratchAry<SVec4> &out);
// Appends centre + radius (cos t, sin t) for t = 2 pi i / segments.
void AppendCircle2D(const SVec4 &centre, float radius, int segments, CScratchAry<SVec4> &out);
