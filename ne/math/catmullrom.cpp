#include "ne/math/catmullrom.h"

#include "ne/math/vec.h"

void CatmullRomWeights(SVec4 &out, const SVec4 &p0, const SVec4 &p1, const SVec4 &p2, const SVec4 &p3,
                       float t)
{
    // Rows of the cubic's coefficient matrix by control point, for (t^3, t^2, t, 1).
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float w0 = -0.5f * t3 + t2 - 0.5f * t;
    const float w1 = 1.5f * t3 - 2.5f * t2 + 1.0f;
    const float w2 = -1.5f * t3 + 2.0f * t2 + 0.5f * t;
    const float w3 = 0.5f * t3 - 0.5f * t2;
    out = p0 * w0 + p1 * w1 + p2 * w2 + p3 * w3;
}

void CatmullRomSegment(SVec4 &out, int count, const SVec4 *aPoint, int i, float t)
{
    if (count <= 0) {
        out = g_vecOrigin;
        return;
    }
    i = i < 0 ? 0 : (i > count - 1 ? count - 1 : i);
    const SVec4 p1 = WithW(aPoint[i], 1.0f);
    // A single point has no neighbour to extrapolate from: the segment stays on it.
    const SVec4 p2 =
        i + 1 < count ? WithW(aPoint[i + 1], 1.0f) : (i >= 1 ? p1 * 2.0f - WithW(aPoint[i - 1], 1.0f) : p1);
    const SVec4 p0 = i >= 1 ? WithW(aPoint[i - 1], 1.0f) : p1 * 2.0f - p2;
    const SVec4 p3 = i + 2 < count ? WithW(aPoint[i + 2], 1.0f) : p2 * 2.0f - p1;
    CatmullRomWeights(out, p0, p1, p2, p3, t);
}
