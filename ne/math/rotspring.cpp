#include "ne/math/rotspring.h"

#include "ne/math/spring.h"
#include "ne/math/xform.h"

#include <cmath>

namespace {

// (n sin(m/2), cos(m/2)) normalised, applied after the target: the target
// turned back by the remaining angle m.
SQuat RemainingTurn(const SVec4 &n, float m, const SQuat &target)
{
    const float s = std::sin(0.5f * m);
    const SQuat dq = QuatNormalize(SQuat(n.x * s, n.y * s, n.z * s, std::cos(0.5f * m)));
    return QuatMultiply(dq, target);
}

// Axis and angle of the rotation still to be undone to reach the target.
float RemainingAxisAngle(const SQuat &current, const SQuat &target, SVec4 &axis)
{
    return AxisAngleFromQuat(QuatMultiply(current, QuatConjugate(target)), axis);
}

} // namespace

SQuat &QuatSpringTowards(SQuat &out, const SQuat &current, const SQuat &target, float dt,
                         const SApproachParams &params, SVec4 *pAngularVelocity)
{
    SVec4 n;
    const float theta = RemainingAxisAngle(current, target, n);
    float speed = 0.0f;
    const float m = SpringApproachAngle(theta, 0.0f, dt, params, &speed);
    if (pAngularVelocity)
        *pAngularVelocity = WithW(n * speed, 0.0f);
    out = RemainingTurn(n, m, target);
    return out;
}

SQuat &QuatApproachTowards(SQuat &out, const SQuat &current, const SVec4 &angularVelocity,
                           const SQuat &target, const SVec4 &angularVelocityTarget, float dt,
                           const SVec4 &limits, SVec4 *pAngularVelocity)
{
    SVec4 n;
    const float theta = RemainingAxisAngle(current, target, n);
    const float flBrake = (limits.x - limits.y) / limits.z;
    float m = 0.0f;
    float rate = 0.0f;
    SolveAngularApproachTime(theta, Dot3(n, angularVelocity), 0.0f, Dot3(n, angularVelocityTarget), limits.x,
                             flBrake, limits.w, dt, m, rate);
    if (pAngularVelocity)
        *pAngularVelocity = WithW(n * rate, 0.0f);
    out = RemainingTurn(n, m, target);
    return out;
}

void SXform::SpringTowards(const SXform &a, const SXform &b, float dt, const SApproachParams &params,
                           SXform *pOut, SVec4 *pAngularVelocity)
{
    // The rotation that turns a's rotation into b's, as axis and angle.
    SXform rel;
    MultiplyTransposed(rel, a, b);
    SQuat q;
    QuatFromMatrix(q, rel);
    SVec4 n;
    const float theta = AxisAngleFromQuat(q, n);

    float speed = 0.0f;
    const float r = SpringApproach(0.0f, theta, dt, params, &speed);
    if (pAngularVelocity)
        *pAngularVelocity = WithW(n * speed, 0.0f);
    if (!pOut)
        return;
    if (r == theta) {
        // Arrived: b exactly, translation included.
        *pOut = b;
        return;
    }
    SXform partial;
    FromAxisAngle(partial, n, r);
    MultiplyAffine(*pOut, a, partial);
}

void SXform::SwingTowards(const SXform &a, const SVec4 &angularVelocityRef, const SXform &b, float dt,
                          const SApproachParams &params, SXform *pOut, SVec4 *pAngularVelocity)
{
    SXform d;
    SVec4 omega;
    SpringTowards(a, b, dt, params, &d, &omega);

    // Lag limit: the angular velocity may change by at most fAccelMax * dt
    // against the reference in one step; the excess becomes a correction.
    const SVec4 diff = angularVelocityRef - omega;
    const float flBound = params.fAccelMax * dt;
    const float flLenDiff = Length(diff);
    if (flBound < flLenDiff) {
        const SVec4 l = diff * ((flLenDiff - flBound) * RecipEst(flLenDiff));
        const SVec4 c = l * dt;
        const float flLenC = Length(c);
        SXform corr = g_xformIdentity;
        if (flLenC >= g_flNearlyZero)
            FromAxisAngle(corr, c * RecipEst(flLenC), flLenC);
        MultiplyAffine(d, d, corr);
        omega = WithW(omega + l, 0.0f);
    }
    if (pOut)
        *pOut = d;
    if (pAngularVelocity)
        *pAngularVelocity = omega;
}
