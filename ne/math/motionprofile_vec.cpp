#include "ne/math/angle.h"
#include "ne/math/motionprofile.h"
#include "ne/math/quat.h"

#include <cmath>

namespace {

// Solves n scalar moves with the profile's fastest solver and stretches all
// that take less (or more) than the common time T to finish at T. Returns T;
// aSeg is left solved only when dt < T.
float SolveCoordinated(CMotionProfile *pprofile, int n, const float *ax0, const float *ar0, const float *ax1,
                       const float *ar1, float dt, SMotionSegments *aSeg)
{
    float aDuration[3];
    float T = 0.0f;
    for (int i = 0; i < n; ++i) {
        aSeg[i] = {};
        pprofile->pfnSolve(pprofile, ax0[i], ar0[i], ax1[i], ar1[i], &aSeg[i]);
        aDuration[i] = MotionSegmentsDuration(aSeg[i]);
        if (i == 0 || aDuration[i] > T)
            T = aDuration[i];
    }
    if (pprofile->fMaxTime != 0.0f && pprofile->fMaxTime < T)
        T = pprofile->fMaxTime;
    if (dt >= T)
        return T;
    for (int i = 0; i < n; ++i) {
        if (aDuration[i] == T)
            continue;
        aSeg[i] = {};
        pprofile->pfnSolveTimed(pprofile, ax0[i], ar0[i], ax1[i], ar1[i], T, &aSeg[i]);
    }
    return T;
}

// Unit quaternion of a rotation vector (angle times axis).
SQuat QuatFromRotationVector(const SVec4 &v)
{
    const float angle = Length(v);
    const SVec4 u = Normalize(v);
    const float s = std::sin(angle * 0.5f);
    return QuatNormalize(SQuat(u.x * s, u.y * s, u.z * s, std::cos(angle * 0.5f)));
}

} // namespace

void CMotionProfile::Solve3(const SVec4 &x0, const SVec4 &r0, const SVec4 &x1, const SVec4 &r1, float dt,
                            SVec4 *px, SVec4 *pr, float *pDuration)
{
    SMotionSegments aSeg[3];
    const float T = SolveCoordinated(this, 3, &x0.x, &r0.x, &x1.x, &r1.x, dt, aSeg);
    SVec4 x = x1, r = r1;
    if (dt < T) {
        float ax[3], ar[3];
        for (int i = 0; i < 3; ++i)
            SampleMotionSegments(aSeg[i], dt, &ax[i], &ar[i]);
        x = {ax[0], ax[1], ax[2], ax[2]};
        r = {ar[0], ar[1], ar[2], ar[2]};
    }
    if (px)
        *px = x;
    if (pr)
        *pr = r;
    if (pDuration)
        *pDuration = T;
}

void CMotionProfile::SolveVecFromPoints(const SVec4 &x0, const SVec4 &r0, const SVec4 &x1, const SVec4 &r1,
                                        float dt, SVec4 *px, SVec4 *pr, float *pDuration)
{
    Solve3(WithW(x0, 0.0f), r0, WithW(x1, 0.0f), r1, dt, px, pr, pDuration);
}

void CMotionProfile::SolveRotation(const SQuat &q0, const SVec4 &w0, const SQuat &q1, const SVec4 &w1,
                                   float dt, SQuat *pq, SVec4 *pw, float *pDuration)
{
    // q0 = e (x) q1: drive the error rotation e to identity about its own
    // axis n and the two axes perpendicular to it.
    const SQuat e = QuatMultiply(q0, QuatConjugate(q1));
    SVec4 n;
    const float theta = AxisAngleFromQuat(e, n);
    n = WithW(n, 0.0f);
    SVec4 p1, p2;
    PerpendicularBasis(n, p1, p2);
    const SVec4 aAxis[3] = {n, p1, p2};
    const float ax0[3] = {theta, 0.0f, 0.0f};
    const float ax1[3] = {0.0f, 0.0f, 0.0f};
    float ar0[3], ar1[3];
    for (int i = 0; i < 3; ++i) {
        ar0[i] = Dot3(aAxis[i], w0);
        ar1[i] = Dot3(aAxis[i], w1);
    }

    SMotionSegments aSeg[3];
    const float T = SolveCoordinated(this, 3, ax0, ar0, ax1, ar1, dt, aSeg);
    SQuat q = q1;
    SVec4 w = w1;
    if (dt < T) {
        float aAngle[3], aRate[3];
        for (int i = 0; i < 3; ++i)
            SampleMotionSegments(aSeg[i], dt, &aAngle[i], &aRate[i]);
        q = QuatMultiply(QuatFromRotationVector(p2 * aAngle[2]),
                         QuatMultiply(QuatFromRotationVector(p1 * aAngle[1]),
                                      QuatMultiply(QuatFromRotationVector(n * aAngle[0]), q1)));
        w = p1 * aRate[1] + p2 * aRate[2] + n * aRate[0];
    }
    if (pq)
        *pq = q;
    if (pw)
        *pw = w;
    if (pDuration)
        *pDuration = T;
}
