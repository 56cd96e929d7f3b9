#include "ne/math/xform.h"

SXform &SXform::Multiply(SXform &out, const SXform &a, const SXform &b)
{
    // b is held in registers and row i of a is read before row i of out is
    // written, so out may alias either input.
    const __m128 b0 = Load(b.row[0]), b1 = Load(b.row[1]), b2 = Load(b.row[2]), b3 = Load(b.row[3]);
    for (int i = 0; i < 4; ++i) {
        const __m128 ai = Load(a.row[i]);
        const __m128 s01 = _mm_add_ps(_mm_mul_ps(Splat<0>(ai), b0), _mm_mul_ps(Splat<1>(ai), b1));
        const __m128 s23 = _mm_add_ps(_mm_mul_ps(Splat<2>(ai), b2), _mm_mul_ps(Splat<3>(ai), b3));
        out.row[i] = Store(_mm_add_ps(s01, s23));
    }
    return out;
}

SXform &SXform::MultiplyAffine(SXform &out, const SXform &a, const SXform &b)
{
    const SVec4 r0 = TransformDir(a.row[0], b);
    const SVec4 r1 = TransformDir(a.row[1], b);
    const SVec4 r2 = TransformDir(a.row[2], b);
    const SVec4 r3 = TransformPoint(a.row[3], b);
    out.row[0] = r0;
    out.row[1] = r1;
    out.row[2] = r2;
    out.row[3] = r3;
    return out;
}
