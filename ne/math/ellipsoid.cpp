#include "ne/math/ellipsoid.h"

void SEllipsoid::Init(SEllipsoid &ell, const SXform &frame)
{
    ell.frame = frame;
    SXform::Inverse(ell.frameInverse, frame);
}

SAabb SEllipsoid::GetBounds(const SEllipsoid &ell)
{
    const SXform &f = ell.frame;
    const SVec4 sq = f.row[0] * f.row[0] + f.row[1] * f.row[1] + f.row[2] * f.row[2];
    const SVec4 extent = {SqrtEst(sq.x), SqrtEst(sq.y), SqrtEst(sq.z), 0.0f};
    const SVec4 centre = WithW(f.row[3], 0.0f);
    return {centre - extent, centre + extent};
}
