#include "ne/math/angle.h"

#include "ne/math/scalar.h"
#include "ne/math/spring.h"
#include "ne/math/xform.h"

#include <cmath>

namespace {

// The axis least aligned with v; ties prefer x, then y.
SVec4 AuxiliaryAxis(const SVec4 &v)
{
    const float a = std::fabs(v.x), b = std::fabs(v.y), c = std::fabs(v.z);
    if (a <= b)
        return a <= c ? g_vecXAxis : g_vecZAxis;
    return b <= c ? g_vecYAxis : g_vecZAxis;
}

constexpr float s_flParallel = 1e-8f;

// c / |c| when c is long enough, else an axis perpendicular to a (no zero guard).
SVec4 RotationAxis(const SVec4 &c, const SVec4 &a)
{
    const float l = Length(c);
    if (l > s_flParallel)
        return c * RecipEst(l);
    return NormalizeUnguarded(Cross(a, AuxiliaryAxis(a)));
}

SVec4 RotateAbout(const SVec4 &v, const SVec4 &axis, float angle)
{
    SXform r;
    SXform::FromAxisAngle2(r, axis, angle);
    return SXform::TransformDir(WithW(v, 0.0f), r);
}

// Within 1e-4 of the target a point lands on it at rest.
bool FLandOnTarget(SVec4 &out, const SVec4 &target, float distance, SVec4 *pVelocity)
{
    if (distance > g_flNearlyZero)
        return false;
    out = target;
    if (pVelocity)
        *pVelocity = g_vecZero;
    return true;
}

} // namespace

void YawPitchFromVec(const SVec4 &v, float *pYaw, float *pPitch)
{
    if (pYaw)
        *pYaw = std::atan2(v.y, v.x);
    if (pPitch)
        *pPitch = std::atan2(v.z, LengthXY(v));
}

void YawLenFromVec(const SVec4 &v, float *pYaw, float *pLengthXY, float *pZ)
{
    if (pYaw)
        *pYaw = WrapAngle(std::atan2(v.y, v.x));
    if (pLengthXY)
        *pLengthXY = LengthXY(v);
    if (pZ)
        *pZ = v.z;
}

void YawPitchLenFromVec(const SVec4 &v, float *pYaw, float *pPitch, float *pLength)
{
    if (pYaw)
        *pYaw = WrapAngle(std::atan2(v.y, v.x));
    if (pPitch)
        *pPitch = WrapAngle(std::atan2(v.z, LengthXY(v)));
    if (pLength)
        *pLength = Length(v);
}

void YawPitchLenPack(SVec4 &out, const SVec4 &v)
{
    float yaw, pitch;
    YawPitchFromVec(v, &yaw, &pitch);
    const float l = Length(v);
    out = {yaw, pitch, l, l};
}

void YawPitchVec(SVec4 &out, const SVec4 &v)
{
    float yaw, pitch;
    YawPitchFromVec(v, &yaw, &pitch);
    out = {0.0f, -pitch, yaw, yaw};
}

void EulerFromVecWrapped(SVec4 &out, const SVec4 &angles)
{
    const float z = WrapAngle(angles.z);
    out = {WrapAngle(angles.x), WrapAngle(angles.y), z, z};
}

void VecFromYaw(SVec4 &out, float yaw, float length, float z)
{
    float s, c;
    SinCos(yaw, s, c);
    out = {c * length, s * length, z, z};
}

void VecFromYawPitch(SVec4 &out, float yaw, float pitch, float length)
{
    float sy, cy, sp, cp;
    SinCos(yaw, sy, cy);
    SinCos(pitch, sp, cp);
    out = SVec4{cp * cy, cp * sy, sp, sp} * length;
}

void VecFromEuler(SVec4 &out, const SVec4 &angles)
{
    VecFromYawPitch(out, angles.x, angles.y, angles.z);
}

void ArcFromRange(SVec4 &out, const SVec4 &range)
{
    const float c = WrapAngle((range.x + range.y) * 0.5f);
    const float h = (range.y - range.x) * 0.5f;
    out = {c - h, c + h, c + h, c + h};
}

void ArcRecentre(SVec4 &out, const SVec4 &range, float reference)
{
    const float c = WrapAngleNear((range.x + range.y) * 0.5f, reference);
    const float h = (range.y - range.x) * 0.5f;
    out = {c - h, c + h, c + h, c + h};
}

float AngleBetweenUnitVectors(const SVec4 &a, const SVec4 &b, SVec4 *pAxis)
{
    if (pAxis)
        *pAxis = RotationAxis(Cross(a, b), a);
    return std::acos(ClampAbs(Dot3(a, b), 1.0f));
}

float AngleBetweenVectors(const SVec4 &a, const SVec4 &b, SVec4 *pAxis)
{
    const float la = Length(a), lb = Length(b);
    if (la >= g_flNearlyZero && lb >= g_flNearlyZero)
        return AngleBetweenUnitVectors(a * RecipEst(la), b * RecipEst(lb), pAxis);
    if (pAxis)
        *pAxis = g_vecXAxis;
    return 0.0f;
}

void PerpendicularVector(SVec4 &out, const SVec4 &v)
{
    out = NormalizeUnguarded(Cross(v, AuxiliaryAxis(v)));
}

void PerpendicularBasis(const SVec4 &v, SVec4 &p1, SVec4 &p2)
{
    const SVec4 q1 = NormalizeUnguarded(Cross(v, AuxiliaryAxis(v)));
    p2 = NormalizeUnguarded(Cross(v, q1));
    p1 = q1;
}

void RotateVecByScaledAngle(SVec4 &out, const SVec4 &p, const SVec4 &q, const SVec4 &factor)
{
    SVec4 axis;
    const float theta = AngleBetweenUnitVectors(p, q, &axis);
    out = RotateAbout(p, axis, theta * factor.x);
}

void VecSlerp(SVec4 &out, const SVec4 &a, const SVec4 &b, const SVec4 &t)
{
    const float la = Length(a), lb = Length(b);
    if (la < g_flNearlyZero || lb < g_flNearlyZero) {
        out = VecLerp(a, b, t.x);
        return;
    }
    const SVec4 ua = a * RecipEst(la);
    const SVec4 ub = b * RecipEst(lb);
    const SVec4 axis = RotationAxis(Cross(ua, ub), ua);
    const float theta = std::acos(ClampAbs(Dot3(ua, ub), 1.0f));
    out = RotateAbout(ua * (la + (lb - la) * t.x), axis, theta * t.x);
}

void RotateVecApproach(SVec4 &out, const SVec4 &current, const SVec4 &target, float dt,
                       const SApproachParams &params)
{
    SVec4 axis;
    const float theta = AngleBetweenUnitVectors(target, current, &axis);
    out = RotateAbout(target, axis, SpringApproach(theta, 0.0f, dt, params, nullptr));
}

void MovePointApproach(SVec4 &out, const SVec4 &current, const SVec4 &target, float dt,
                       const SApproachParams &params, SVec4 *pVelocity)
{
    const SVec4 d = target - current;
    const float l = Length(d);
    if (FLandOnTarget(out, target, l, pVelocity))
        return;
    float speed;
    const float step = SpringApproach(0.0f, l, dt, params, &speed);
    const SVec4 u = d * RecipEst(l);
    out = current + u * step;
    if (pVelocity)
        *pVelocity = u * speed;
}

void MovePointApproachDamped(SVec4 &out, const SVec4 &current, const SVec4 &velocity, const SVec4 &target,
                             float dt, const SApproachParams &params, SVec4 *pVelocity)
{
    const SVec4 d = target - current;
    const float l = Length(d);
    if (FLandOnTarget(out, target, l, pVelocity))
        return;
    const SVec4 u = d * RecipEst(l);
    const float s = Dot3(u, velocity);
    float speedToward;
    const float step = SpringApproachClamped(0.0f, s, l, dt, params, &speedToward);

    // The sideways part of the velocity is braked toward rest.
    const SVec4 w = velocity - u * s;
    const float k = Length(w);
    const SVec4 wDir = Normalize(w, g_vecZero);
    float drift = 0.0f, speedSide = 0.0f;
    if (k > g_flNearlyZero)
        drift = SpringApproachClamped(0.0f, k, 0.0f, dt, params, &speedSide);
    out = current + u * step + wDir * drift;
    if (pVelocity)
        *pVelocity = u * speedToward + wDir * speedSide;
}
