#include "ne/math/xform.h"

#include <cstdint>

namespace {

template <int i0, int i1, int i2, int i3> __m128 Shuf(__m128 m)
{
    return _mm_shuffle_ps(m, m, _MM_SHUFFLE(i3, i2, i1, i0));
}

// 2x2 determinants of rows p and q over the column pairs (i, j) per lane.
template <int i0, int i1, int i2, int i3, int j0, int j1, int j2, int j3> __m128 Det2(__m128 p, __m128 q)
{
    return _mm_sub_ps(_mm_mul_ps(Shuf<i0, i1, i2, i3>(p), Shuf<j0, j1, j2, j3>(q)),
                      _mm_mul_ps(Shuf<i0, i1, i2, i3>(q), Shuf<j0, j1, j2, j3>(p)));
}

// Cofactors of one row from the row r of the other pair and the three
// vectors of 2x2 determinants of that pair:
// (r1 dA0 - r2 dB0 + r3 dC0, r0 dA1 - r2 dB1 + r3 dC1, ...), before the sign.
__m128 CofactorRow(__m128 r, __m128 dA, __m128 dB, __m128 dC, __m128 sign)
{
    __m128 c = _mm_mul_ps(Shuf<1, 0, 0, 0>(r), dA);
    c = _mm_sub_ps(c, _mm_mul_ps(Shuf<2, 2, 1, 1>(r), dB));
    c = _mm_add_ps(c, _mm_mul_ps(Shuf<3, 3, 3, 2>(r), dC));
    return _mm_xor_ps(c, sign);
}

} // namespace

// Cramer's rule four lanes wide. Minors of rows 2 and 3 with the entries of
// rows 1 and 0 give the cofactors of rows 0 and 1; minors of rows 0 and 1
// with rows 3 and 2 give those of rows 2 and 3. The adjugate (transposed
// cofactors) times 1/det is the inverse.
SXform &SXform::Inverse(SXform &out, const SXform &m)
{
    const __m128 r0 = Load(m.row[0]), r1 = Load(m.row[1]), r2 = Load(m.row[2]), r3 = Load(m.row[3]);

    // Column pairs per lane: A = (23, 23, 13, 12), B = (13, 03, 03, 02), C = (12, 02, 01, 01).
    const __m128 lA = Det2<2, 2, 1, 1, 3, 3, 3, 2>(r2, r3);
    const __m128 lB = Det2<1, 0, 0, 0, 3, 3, 3, 2>(r2, r3);
    const __m128 lC = Det2<1, 0, 0, 0, 2, 2, 1, 1>(r2, r3);
    const __m128 uA = Det2<2, 2, 1, 1, 3, 3, 3, 2>(r0, r1);
    const __m128 uB = Det2<1, 0, 0, 0, 3, 3, 3, 2>(r0, r1);
    const __m128 uC = Det2<1, 0, 0, 0, 2, 2, 1, 1>(r0, r1);

    const __m128 signPN = _mm_castsi128_ps(_mm_set_epi32(INT32_MIN, 0, INT32_MIN, 0)); // +, -, +, -
    const __m128 signNP = _mm_castsi128_ps(_mm_set_epi32(0, INT32_MIN, 0, INT32_MIN)); // -, +, -, +
    __m128 c0 = CofactorRow(r1, lA, lB, lC, signPN);
    __m128 c1 = CofactorRow(r0, lA, lB, lC, signNP);
    __m128 c2 = CofactorRow(r3, uA, uB, uC, signPN);
    __m128 c3 = CofactorRow(r2, uA, uB, uC, signNP);

    const __m128 rdet = RecipM(Dot4M(r0, c0));
    _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
    out.row[0] = Store(_mm_mul_ps(c0, rdet));
    out.row[1] = Store(_mm_mul_ps(c1, rdet));
    out.row[2] = Store(_mm_mul_ps(c2, rdet));
    out.row[3] = Store(_mm_mul_ps(c3, rdet));
    return out;
}

void SXform::InverseTranspose3(SVec4 *aRowOut, const SXform &m)
{
    const __m128 x = Load(m.row[0]), y = Load(m.row[1]), z = Load(m.row[2]);
    const __m128 yz = CrossM(y, z), zx = CrossM(z, x), xy = CrossM(x, y);
    const __m128 rdet = RecipM(Dot3M(x, yz));
    aRowOut[0] = Store(_mm_mul_ps(yz, rdet));
    aRowOut[1] = Store(_mm_mul_ps(zx, rdet));
    aRowOut[2] = Store(_mm_mul_ps(xy, rdet));
}
