#pragma once

#include "ne/math/vec.h"

struct SpotCandidate
{
    // Closest-point fractions of segments p->q and r->s that are parallel or
    // degenerate (dA = q - p, dB = s - r). aOut[0] = t on p->q, aOut[1] = u on
    // r->s, each in all four lanes and not clamped. Two proper segments get the
    // middle of r's and s's clamped fractions on p->q; a degenerate segment
    // gets fraction 0.
    static void ComputeFromSegment(const SVec4 &p, const SVec4 &q, const SVec4 &r, const SVec4 &s,
                                   const SVec4 &dA, const SVec4 &dB, SVec4 *aOut /* [2] */);
};
