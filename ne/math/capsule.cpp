#include "ne/math/capsule.h"

#include "ne/math/closest.h"
#include "ne/math/xform.h"

#include <algorithm>

namespace {

// Squared segment lengths below this treat a capsule as a point.
constexpr float s_flSegmentMinSq = 1e-4f;

// Heights at which shape s (zMin, zMax) and shape o are compared.
void ChooseHeights(float sMin, float sMax, float oMin, float oMax, float &hS, float &hO)
{
    if (sMin > oMax) {
        hS = sMin;
        hO = oMax;
    } else if (sMax >= oMin) {
        hS = hO = 0.5f * (std::max(sMin, oMin) + std::min(sMax, oMax));
    } else {
        hS = sMax;
        hO = oMin;
    }
}

SVec4 WithZ(const SVec4 &v, float z)
{
    return {v.x, v.y, z, v.w};
}

// Within the sum of the radii (inclusive); NaN positions never touch.
bool FWithin(const SVec4 &posS, const SVec4 &posO, float flReach)
{
    return Length(posO - posS) <= flReach;
}

} // namespace

void SCylinderZ::Init(SCylinderZ &out, const SXform &m, float radius, float zLow, float zHigh)
{
    out.centre = m.row[3];
    out.radius = radius;
    out.zMin = zLow + m.row[3].z;
    out.zMax = zHigh + m.row[3].z;
}

void SCapsuleZ::Init(SCapsuleZ &out, const SXform &m, float radius, float zLow, float zHigh)
{
    const SVec4 &t = m.row[3];
    out.radius = radius;
    out.zMin = zLow + t.z;
    out.zMax = zHigh + t.z;

    // Row 2 (the z axis) is the half-extent vector of the capsule.
    SVec4 e1 = WithZ(t + m.row[2], 0.0f);
    SVec4 e0 = WithZ(t - m.row[2], 0.0f);
    const float flLen = LengthXY(e0 - e1);
    if (flLen >= g_flNearlyZero) {
        // Pull both ends in so that the swept ends stay inside the extent;
        // a radius beyond half the length makes the ends pass each other.
        const SVec4 step = (e0 - e1) * (std::min(flLen, radius) * RecipEst(flLen));
        e1 += step;
        e0 -= step;
    }
    out.a = WithZ(e1, t.z);
    out.b = WithZ(e0, t.z);
}

bool SCylinderZ::FTouchesCylinder(const SCylinderZ &s, const SCylinderZ &o, SVec4 &posS, SVec4 &posO)
{
    float hS, hO;
    ChooseHeights(s.zMin, s.zMax, o.zMin, o.zMax, hS, hO);
    const SVec4 pS = WithZ(s.centre, hS);
    const SVec4 pO = WithZ(o.centre, hO);
    if (!FWithin(pS, pO, s.radius + o.radius))
        return false;
    posS = pS;
    posO = pO;
    return true;
}

bool SCylinderZ::FTouchesCapsule(const SCylinderZ &s, const SCapsuleZ &o, SVec4 &posS, float &t, SVec4 &posO)
{
    float hS, hO;
    ChooseHeights(s.zMin, s.zMax, o.zMin, o.zMax, hS, hO);
    const SVec4 a = WithZ(o.a, 0.0f);
    const SVec4 e = WithZ(o.b - o.a, 0.0f);
    const float flLenSq = LengthSqXY(e);
    float u = 0.0f;
    if (flLenSq >= s_flSegmentMinSq)
        u = std::min(std::max(DotXY(s.centre - a, e) * RecipEst(flLenSq), 0.0f), 1.0f);
    const SVec4 pO = WithZ(a + e * u, hO);
    const SVec4 pS = WithZ(s.centre, hS);
    if (!FWithin(pS, pO, s.radius + o.radius))
        return false;
    posS = pS;
    t = u;
    posO = pO;
    return true;
}

bool SCapsuleZ::FTouchesCapsule(const SCapsuleZ &s, const SCapsuleZ &o, float &tS, SVec4 &posS, float &tO,
                                SVec4 &posO)
{
    float hS, hO;
    ChooseHeights(s.zMin, s.zMax, o.zMin, o.zMax, hS, hO);
    const SVec4 sa = WithZ(s.a, 0.0f);
    const SVec4 sb = WithZ(s.b, 0.0f);
    const SVec4 oa = WithZ(o.a, 0.0f);
    const SVec4 ob = WithZ(o.b, 0.0f);
    SVec4 aTU[2];
    ClosestParamsSegmentSegment(sa, sb, oa, ob, aTU);
    const float u = aTU[0].x;
    const float v = aTU[1].x;
    const SVec4 pS = WithZ(s.a + (s.b - s.a) * u, hS);
    const SVec4 pO = WithZ(o.a + (o.b - o.a) * v, hO);
    if (!FWithin(pS, pO, s.radius + o.radius))
        return false;
    tS = u;
    posS = pS;
    tO = v;
    posO = pO;
    return true;
}
