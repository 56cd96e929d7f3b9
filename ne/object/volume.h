#pragma once

#include "ne/object/so.h"

constexpr int32_t kcidVolume = 177;
constexpr int32_t kcidVolumeLast = 204;

// A placed volume: a solved transform object with a shape. So far the shape is a box of
// half extents along the object's axes, centred on its position. Main thread.
class CVolume : public CXoSolve
{
public:
    QM_CLASS_IDENTITY(kcidVolume)

    // The point's projection onto the shape: x of the result is the signed distance from
    // the point to the shape in world units, negative inside. The nearest point of the
    // shape's surface and the outward direction there are written when asked for.
    SVec4 ProjectPoint(const SVec4 &pos, SVec4 *pposSurface = nullptr, SVec4 *pnormal = nullptr) const;
    bool FContainsPoint(const SVec4 &pos) const { return ProjectPoint(pos).x < 0.0f; }
    // The shape meets the sphere (centre in x, y, z, radius in w).
    bool FIntersects(const SVec4 &sphere) const { return ProjectPoint(sphere).x <= sphere.w; }

    SVec4 m_vecHalfExtents = {}; // local units along x, y and z, >= 0
};

inline CVolume *PVolume(CLo *plo)
{
    return plo && FClassIdIsA(plo->ClassId(), kcidVolume) ? static_cast<CVolume *>(plo) : nullptr;
}
