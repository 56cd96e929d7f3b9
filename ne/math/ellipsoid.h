#pragma once

#include "ne/math/bounds.h"
#include "ne/math/xform.h"

// An ellipsoid as the image of the unit sphere under a frame: rows 0..2 of the frame are the
// semi-axes (a sphere's axes scaled by its radius), row 3 the centre.
struct SEllipsoid
{
    SXform frame;
    SXform frameInverse;

    static void Init(SEllipsoid &ell, const SXform &frame);
    // Centre -/+ the extent along each world axis: the length of the frame's column for that
    // axis, which is the farthest the surface reaches along it.
    static SAabb GetBounds(const SEllipsoid &ell);
};
