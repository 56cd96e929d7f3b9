#include "ne/math/simd_ref.h"

#include "ne/math/xform.h"

#include <cmath>

namespace mathref {

float Length(const SVec4 &v)
{
    const float s = v.x * v.x + v.y * v.y + v.z * v.z;
    return s < g_flSmallestNormal ? 0.0f : std::sqrt(s);
}

SVec4 Normalize(const SVec4 &v, const SVec4 &vecFallback)
{
    const float s = v.x * v.x + v.y * v.y + v.z * v.z;
    if (!(s > g_flNormalizeMinSq))
        return vecFallback;
    const float r = 1.0f / std::sqrt(s);
    return {v.x * r, v.y * r, v.z * r, v.w * r};
}

SVec4 Cross(const SVec4 &a, const SVec4 &b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

void Multiply(SXform &out, const SXform &a, const SXform &b)
{
    SXform r;
    for (int i = 0; i < 4; ++i) {
        const float *ai = &a.row[i].x;
        float *ri = &r.row[i].x;
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k)
                s += ai[k] * (&b.row[k].x)[j];
            ri[j] = s;
        }
    }
    out = r;
}

void Inverse(SXform &out, const SXform &m)
{
    auto a = [&m](int i, int j) { return (&m.row[i].x)[j]; };
    // 2x2 minors of rows 0-1 (s) and rows 2-3 (c), by column pair.
    const float s0 = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1);
    const float s1 = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2);
    const float s2 = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3);
    const float s3 = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
    const float s4 = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3);
    const float s5 = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);
    const float c5 = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3);
    const float c4 = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3);
    const float c3 = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2);
    const float c2 = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3);
    const float c1 = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2);
    const float c0 = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);
    const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    const float r = 1.0f / det;
    const float aInv[4][4] = {
        {(a(1, 1) * c5 - a(1, 2) * c4 + a(1, 3) * c3) * r, (-a(0, 1) * c5 + a(0, 2) * c4 - a(0, 3) * c3) * r,
         (a(3, 1) * s5 - a(3, 2) * s4 + a(3, 3) * s3) * r, (-a(2, 1) * s5 + a(2, 2) * s4 - a(2, 3) * s3) * r},
        {(-a(1, 0) * c5 + a(1, 2) * c2 - a(1, 3) * c1) * r, (a(0, 0) * c5 - a(0, 2) * c2 + a(0, 3) * c1) * r,
         (-a(3, 0) * s5 + a(3, 2) * s2 - a(3, 3) * s1) * r, (a(2, 0) * s5 - a(2, 2) * s2 + a(2, 3) * s1) * r},
        {(a(1, 0) * c4 - a(1, 1) * c2 + a(1, 3) * c0) * r, (-a(0, 0) * c4 + a(0, 1) * c2 - a(0, 3) * c0) * r,
         (a(3, 0) * s4 - a(3, 1) * s2 + a(3, 3) * s0) * r, (-a(2, 0) * s4 + a(2, 1) * s2 - a(2, 3) * s0) * r},
        {(-a(1, 0) * c3 + a(1, 1) * c1 - a(1, 2) * c0) * r, (a(0, 0) * c3 - a(0, 1) * c1 + a(0, 2) * c0) * r,
         (-a(3, 0) * s3 + a(3, 1) * s1 - a(3, 2) * s0) * r, (a(2, 0) * s3 - a(2, 1) * s1 + a(2, 2) * s0) * r},
    };
    for (int i = 0; i < 4; ++i)
        out.row[i] = {aInv[i][0], aInv[i][1], aInv[i][2], aInv[i][3]};
}

SVec4 TransformPoint(const SVec4 &p, const SXform &m)
{
    SVec4 r;
    float *pr = &r.x;
    for (int j = 0; j < 4; ++j)
        pr[j] = p.x * (&m.row[0].x)[j] + p.y * (&m.row[1].x)[j] + p.z * (&m.row[2].x)[j] + (&m.row[3].x)[j];
    return r;
}

} // namespace mathref
