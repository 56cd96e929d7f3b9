#include "ne/math/bounds.h"
#include "ne/math/xform.h"

// The same rotation as FromAxisAngle; callers of the geometry library use
// this name.
SXform &SXform::FromAxisAngle2(SXform &out, const SVec4 &axis, float angle)
{
    FromAxisAngle(out, axis, angle);
    return out;
}

SVec4 &SXform::TransformPointScaled(SVec4 &out, const SVec4 &p, const SXform &m)
{
    const float flScale = UniformScale(m).x;
    out = WithW(TransformPoint(p, m), p.w * flScale);
    return out;
}

void SAabb::Transform(const SAabb &box, const SXform &m, SAabb &out)
{
    const SVec4 c = (box.min + box.max) * 0.5f;
    const SVec4 h = box.max - c;
    const SVec4 centre = SXform::TransformPoint(WithW(c, 1.0f), m);
    const SVec4 extent = VecAbs(m.row[0]) * h.x + VecAbs(m.row[1]) * h.y + VecAbs(m.row[2]) * h.z;
    out.min = WithW(centre - extent, box.min.w);
    out.max = WithW(centre + extent, box.max.w);
}

void SAabb::TransformCorners(const SAabb &box, const SXform &m, SVec4 *aCornerOut)
{
    // Bit 0, 1, 2 of the corner index pick max for x, y, z.
    static constexpr SVec4 s_aSelect[8] = {
        {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0},
        {0, 0, 1, 0}, {1, 0, 1, 0}, {0, 1, 1, 0}, {1, 1, 1, 0},
    };
    const SVec4 span = box.max - box.min;
    for (int i = 0; i < 8; ++i)
        aCornerOut[i] = SXform::TransformPoint(box.min + span * s_aSelect[i], m);
}

void SAabb::FootprintXY(const SAabb &box, const SXform &m, SVec4 *aCornerOut)
{
    const float z = box.min.z;
    const SVec4 aCorner[4] = {
        {box.min.x, box.min.y, z, 1.0f},
        {box.max.x, box.min.y, z, 1.0f},
        {box.max.x, box.max.y, z, 1.0f},
        {box.min.x, box.max.y, z, 1.0f},
    };
    for (int i = 0; i < 4; ++i) {
        const SVec4 c = SXform::TransformPoint(aCorner[i], m);
        aCornerOut[i] = {c.x, c.y, 0.0f, c.w};
    }
}
