#include "ne/math/hermite.h"

#include "ne/math/vec.h"

SVec4 *EvalCubicHermite(float D, float t, float c, const SVec4 *p0, const SVec4 *m0, const SVec4 *p1,
                        const SVec4 *m1, SVec4 *pPos, SVec4 *pVel, SVec4 *pAcc)
{
    const float r = 1.0f / D;
    const float s = t * r;
    const float u = 1.0f - s;
    if (pPos) {
        *pPos = *p0 * (u * u * u + 3.0f * s * u * u) + *m0 * (s * u * u * D) +
                *p1 * (s * s * s + 3.0f * s * s * u) - *m1 * (s * s * u * D);
    }
    const SVec4 delta = *p1 - *p0;
    if (pVel) {
        *pVel = (delta * ((6.0f - 6.0f * s) * s * r) + *m0 * (1.0f - (4.0f - 3.0f * s) * s) +
                 *m1 * ((3.0f * s - 2.0f) * s)) *
                c;
    }
    if (pAcc) {
        *pAcc = (delta * ((6.0f - 12.0f * s) * r) + *m0 * (6.0f * s - 4.0f) + *m1 * (6.0f * s - 2.0f)) *
                (c * c * r);
    }
    return pAcc;
}

float EvalCubicHermiteScalar(float D, float t, float c, float p0, float m0, float p1, float m1, float *pVel,
                             float *pAcc)
{
    const SVec4 vp0 = {p0, 0.0f, 0.0f, 0.0f}, vm0 = {m0, 0.0f, 0.0f, 0.0f};
    const SVec4 vp1 = {p1, 0.0f, 0.0f, 0.0f}, vm1 = {m1, 0.0f, 0.0f, 0.0f};
    SVec4 pos, vel, acc;
    EvalCubicHermite(D, t, c, &vp0, &vm0, &vp1, &vm1, &pos, pVel ? &vel : nullptr, pAcc ? &acc : nullptr);
    if (pVel)
        *pVel = vel.x;
    if (pAcc)
        *pAcc = acc.x;
    return pos.x;
}
