#include "ne/math/lu.h"

#include "ne/core/allocstack.h"
#include "ne/core/heap.h"
#include "ne/math/xform.h"

#include <cmath>
#include <cstring>

bool LuDecompose(int n, const float *a, float tiny, float *lu, int *perm)
{
    if (n <= 0)
        return true;
    const int cElem = n * n;
    std::memcpy(lu, a, sizeof(float) * size_t(cElem));
    bool fSingular = false;
    for (int i = 0; i < cElem; ++i) {
        if (!std::isfinite(a[i]))
            fSingular = true;
    }

    CAllocStackFrame frame;
    CAllocStack *pstack = frame.PStack();
    float *scale = static_cast<float *>(PvAllocFrom(sizeof(float) * uint64_t(n), pstack));

    for (int i = 0; i < n; ++i) {
        float big = 0.0f;
        for (int j = 0; j < n; ++j) {
            const float v = std::fabs(lu[i * n + j]);
            if (v > big)
                big = v;
        }
        // An all-zero row gets an infinite scale: its candidates are NaN and
        // never win, and the matrix is reported singular below.
        scale[i] = 1.0f / big;
    }

    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < j; ++i) {
            float s = lu[i * n + j];
            for (int k = 0; k < i; ++k)
                s -= lu[i * n + k] * lu[k * n + j];
            lu[i * n + j] = s;
        }
        float big = 0.0f;
        int imax = -1;
        for (int i = j; i < n; ++i) {
            float s = lu[i * n + j];
            for (int k = 0; k < j; ++k)
                s -= lu[i * n + k] * lu[k * n + j];
            lu[i * n + j] = s;
            const float d = std::fabs(s) * scale[i];
            // Ties go to the later row; NaN never wins.
            if (d >= big) {
                big = d;
                imax = i;
            }
        }
        if (imax < 0) {
            // No usable pivot row: keep the row order and report singular.
            imax = j;
            fSingular = true;
        }
        if (imax != j) {
            for (int k = 0; k < n; ++k) {
                const float t = lu[imax * n + k];
                lu[imax * n + k] = lu[j * n + k];
                lu[j * n + k] = t;
            }
            const float t = scale[imax];
            scale[imax] = scale[j];
            scale[j] = t;
        }
        perm[j] = imax;
        if (!(big > tiny)) {
            lu[j * n + j] = tiny * scale[j];
            fSingular = true;
        }
        if (j < n - 1) {
            const float r = 1.0f / lu[j * n + j];
            for (int i = j + 1; i < n; ++i)
                lu[i * n + j] *= r;
        }
    }
    return !fSingular;
}

void LuSolve(int n, const float *lu, const int *perm, const float *b, float *x)
{
    if (n <= 0)
        return;
    std::memcpy(x, b, sizeof(float) * size_t(n));
    for (int i = 0; i < n; ++i) {
        const int ip = perm[i];
        float s = x[ip];
        x[ip] = x[i];
        for (int j = 0; j < i; ++j)
            s -= lu[i * n + j] * x[j];
        x[i] = s;
    }
    for (int i = n - 1; i >= 0; --i) {
        float s = x[i];
        for (int j = i + 1; j < n; ++j)
            s -= lu[i * n + j] * x[j];
        x[i] = s / lu[i * n + i];
    }
}

SVec4 *InverseTransformPoint3x4(const SXform *frame, SVec4 *out, const SVec4 *p)
{
    *out = *p;
    if (!frame)
        return out;
    const __m128 r0 = Load(frame->row[0]);
    const __m128 r1 = Load(frame->row[1]);
    const __m128 r2 = Load(frame->row[2]);
    const __m128 c0 = CrossM(r1, r2);
    const __m128 c1 = CrossM(r2, r0);
    const __m128 c2 = CrossM(r0, r1);
    const __m128 det = Dot3M(c2, r2);
    const __m128 inv = RecipM(det);
    // A singular frame has no inverse: its reciprocal is not finite.
    const float flDet = _mm_cvtss_f32(det);
    const float flInv = _mm_cvtss_f32(inv);
    if (!(std::fabs(flDet) >= g_flSmallestNormal) || !std::isfinite(flInv)) {
        *out = g_vecOrigin;
        return out;
    }
    const __m128 q = _mm_sub_ps(Load(*p), Load(frame->row[3]));
    *out = {_mm_cvtss_f32(Dot3M(q, c0)) * flInv, _mm_cvtss_f32(Dot3M(q, c1)) * flInv,
            _mm_cvtss_f32(Dot3M(q, c2)) * flInv, 1.0f};
    return out;
}
