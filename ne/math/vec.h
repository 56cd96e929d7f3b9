#pragma once

#include <emmintrin.h>

// Four-lane single-precision vector; one SVec4 is one SSE register.
// A point carries w = 1, a direction w = 0. Dot products, lengths and cross
// products read x, y and z only; component-wise operations carry w along.
struct alignas(16) SVec4
{
    float x, y, z, w;
};
static_assert(sizeof(SVec4) == 16 && alignof(SVec4) == 16);

// Below the smallest normal float a squared length has no usable reciprocal
// square root (0 * inf), so lengths are exactly 0 there.
inline constexpr float g_flSmallestNormal = 1.1754944e-38f;
// Squared lengths not above this normalise to the fallback vector.
inline constexpr float g_flNormalizeMinSq = 1e-30f;
// A length below this counts as zero where an operation must pick a fallback.
inline constexpr float g_flNearlyZero = 1e-4f;

inline constexpr SVec4 g_vecZero = {0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr SVec4 g_vecXAxis = {1.0f, 0.0f, 0.0f, 0.0f};
inline constexpr SVec4 g_vecYAxis = {0.0f, 1.0f, 0.0f, 0.0f};
inline constexpr SVec4 g_vecZAxis = {0.0f, 0.0f, 1.0f, 0.0f};
inline constexpr SVec4 g_vecOrigin = {0.0f, 0.0f, 0.0f, 1.0f};

// Register access. Kept inline: these sit under every vector operation.
inline __m128 Load(const SVec4 &v)
{
    return _mm_load_ps(&v.x);
}
inline SVec4 Store(__m128 m)
{
    SVec4 v;
    _mm_store_ps(&v.x, m);
    return v;
}

// Lane x of every lane: _MM_SHUFFLE with all four selectors equal.
template <int i> inline __m128 Splat(__m128 m)
{
    return _mm_shuffle_ps(m, m, _MM_SHUFFLE(i, i, i, i));
}

// x*x' + y*y' + z*z' in all four lanes; w never enters.
inline __m128 Dot3M(__m128 a, __m128 b)
{
    const __m128 mask = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    __m128 p = _mm_and_ps(_mm_mul_ps(a, b), mask);
    p = _mm_add_ps(p, _mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_add_ps(p, _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 0, 3, 2)));
}

inline __m128 Dot4M(__m128 a, __m128 b)
{
    __m128 p = _mm_mul_ps(a, b);
    p = _mm_add_ps(p, _mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_add_ps(p, _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 0, 3, 2)));
}

// Reciprocal square root: hardware estimate and one Newton-Raphson step.
inline __m128 RecipSqrtM(__m128 s)
{
    const __m128 r = _mm_rsqrt_ps(s);
    const __m128 e = _mm_sub_ps(_mm_set1_ps(1.0f), _mm_mul_ps(s, _mm_mul_ps(r, r)));
    return _mm_add_ps(r, _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.5f), r), e));
}

// Reciprocal: hardware estimate and one Newton-Raphson step.
inline __m128 RecipM(__m128 x)
{
    const __m128 r = _mm_rcp_ps(x);
    return _mm_add_ps(r, _mm_mul_ps(r, _mm_sub_ps(_mm_set1_ps(1.0f), _mm_mul_ps(x, r))));
}

// sqrt(s) as s * refined rsqrt(s), exactly 0 below the smallest normal.
inline __m128 SqrtEstM(__m128 s)
{
    const __m128 tiny = _mm_cmplt_ps(s, _mm_set1_ps(g_flSmallestNormal));
    return _mm_andnot_ps(tiny, _mm_mul_ps(s, RecipSqrtM(s)));
}

inline __m128 CrossM(__m128 a, __m128 b)
{
    const __m128 a1 = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 b1 = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 c = _mm_sub_ps(_mm_mul_ps(a, b1), _mm_mul_ps(a1, b));
    // c holds (z, x, y, w*w - w*w) of the product; the w lane is cleared so
    // that an infinite or NaN w cannot leak into it.
    const __m128 r = _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 0, 2, 1));
    return _mm_and_ps(r, _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1)));
}

// Blend by a lane mask: lanes of b where the mask is set, else a.
inline __m128 SelectM(__m128 a, __m128 b, __m128 mask)
{
    return _mm_or_ps(_mm_andnot_ps(mask, a), _mm_and_ps(mask, b));
}

inline SVec4 operator+(const SVec4 &a, const SVec4 &b)
{
    return Store(_mm_add_ps(Load(a), Load(b)));
}
inline SVec4 operator-(const SVec4 &a, const SVec4 &b)
{
    return Store(_mm_sub_ps(Load(a), Load(b)));
}
inline SVec4 operator-(const SVec4 &a)
{
    return Store(_mm_sub_ps(_mm_setzero_ps(), Load(a)));
}
inline SVec4 operator*(const SVec4 &a, const SVec4 &b)
{
    return Store(_mm_mul_ps(Load(a), Load(b)));
}
inline SVec4 operator*(const SVec4 &a, float s)
{
    return Store(_mm_mul_ps(Load(a), _mm_set1_ps(s)));
}
inline SVec4 operator*(float s, const SVec4 &a)
{
    return a * s;
}
inline SVec4 &operator+=(SVec4 &a, const SVec4 &b)
{
    return a = a + b;
}
inline SVec4 &operator-=(SVec4 &a, const SVec4 &b)
{
    return a = a - b;
}
inline SVec4 &operator*=(SVec4 &a, float s)
{
    return a = a * s;
}

inline SVec4 VecSplat(float s)
{
    return Store(_mm_set1_ps(s));
}
inline SVec4 VecMin(const SVec4 &a, const SVec4 &b)
{
    return Store(_mm_min_ps(Load(a), Load(b)));
}
inline SVec4 VecMax(const SVec4 &a, const SVec4 &b)
{
    return Store(_mm_max_ps(Load(a), Load(b)));
}
inline SVec4 VecAbs(const SVec4 &a)
{
    return Store(_mm_and_ps(Load(a), _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff))));
}
// a + (b - a) * t in all four lanes.
inline SVec4 VecLerp(const SVec4 &a, const SVec4 &b, float t)
{
    return a + (b - a) * t;
}
inline SVec4 VecLerp(const SVec4 &a, const SVec4 &b, const SVec4 &t)
{
    return a + (b - a) * t;
}
inline SVec4 WithW(const SVec4 &v, float w)
{
    return {v.x, v.y, v.z, w};
}
// Sets z and w to 0, leaving the ground-plane part.
inline SVec4 FlattenXY(const SVec4 &v)
{
    return {v.x, v.y, 0.0f, 0.0f};
}

inline float Dot3(const SVec4 &a, const SVec4 &b)
{
    return _mm_cvtss_f32(Dot3M(Load(a), Load(b)));
}
inline float Dot4(const SVec4 &a, const SVec4 &b)
{
    return _mm_cvtss_f32(Dot4M(Load(a), Load(b)));
}
inline float DotXY(const SVec4 &a, const SVec4 &b)
{
    return a.x * b.x + a.y * b.y;
}
// a x b over x, y, z; w = 0.
inline SVec4 Cross(const SVec4 &a, const SVec4 &b)
{
    return Store(CrossM(Load(a), Load(b)));
}

inline float LengthSq(const SVec4 &v)
{
    return Dot3(v, v);
}
inline float LengthSqXY(const SVec4 &v)
{
    return DotXY(v, v);
}

// sqrt(s) by the refined estimate, 0 below the smallest normal.
inline float SqrtEst(float s)
{
    return _mm_cvtss_f32(SqrtEstM(_mm_set_ss(s)));
}
// 1 / sqrt(s) by the refined estimate (infinite for 0).
inline float RecipSqrtEst(float s)
{
    return _mm_cvtss_f32(RecipSqrtM(_mm_set_ss(s)));
}
// 1 / x by the refined estimate.
inline float RecipEst(float x)
{
    return _mm_cvtss_f32(RecipM(_mm_set_ss(x)));
}

// Length over x, y, z; exactly 0 when the squared length is below the
// smallest normal float.
inline float Length(const SVec4 &v)
{
    return _mm_cvtss_f32(SqrtEstM(Dot3M(Load(v), Load(v))));
}
inline float LengthXY(const SVec4 &v)
{
    return SqrtEst(LengthSqXY(v));
}

// All four lanes scaled by the refined 1/|v| when |v|^2 > 1e-30, else the
// fallback.
inline SVec4 Normalize(const SVec4 &v, const SVec4 &vecFallback = g_vecXAxis)
{
    const __m128 m = Load(v);
    const __m128 s = Dot3M(m, m);
    const __m128 ok = _mm_cmpgt_ps(s, _mm_set1_ps(g_flNormalizeMinSq));
    return Store(SelectM(Load(vecFallback), _mm_mul_ps(m, RecipSqrtM(s)), ok));
}

// Normalising without the zero guard: a zero vector gives non-finite lanes.
inline SVec4 NormalizeUnguarded(const SVec4 &v)
{
    const __m128 m = Load(v);
    return Store(_mm_mul_ps(m, RecipSqrtM(Dot3M(m, m))));
}
