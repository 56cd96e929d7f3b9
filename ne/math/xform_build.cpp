#include "ne/math/angle.h"
#include "ne/math/heading.h"
#include "ne/math/matrixn.h"
#include "ne/math/quat.h"
#include "ne/math/scalar.h"
#include "ne/math/xform.h"

#include <algorithm>
#include <cmath>

namespace {

// Euler extraction treats |pitch| at or beyond this (the float nearest
// pi/2 - 1e-4) as gimbal lock.
constexpr float s_flGimbalPitch = 1.5706964f;

// Rodrigues rows for row vectors about a unit axis n, with c = cos and s = sin
// of the angle; row 3 = (0, 0, 0, 1).
void RotationRows(SXform &out, const SVec4 &n, float c, float s)
{
    const float k = 1.0f - c;
    out.row[0] = {n.x * n.x * k + c, n.x * n.y * k + s * n.z, n.x * n.z * k - s * n.y, 0.0f};
    out.row[1] = {n.x * n.y * k - s * n.z, n.y * n.y * k + c, n.y * n.z * k + s * n.x, 0.0f};
    out.row[2] = {n.x * n.z * k + s * n.y, n.y * n.z * k - s * n.x, n.z * n.z * k + c, 0.0f};
    out.row[3] = g_vecOrigin;
}

// Rows x, y, z of a rotation, row 3 = (0, 0, 0, 1).
void SetRotationRows(SXform &out, const SVec4 &x, const SVec4 &y, const SVec4 &z)
{
    out.row[0] = x;
    out.row[1] = y;
    out.row[2] = z;
    out.row[3] = g_vecOrigin;
}

// s / |s|, or a perpendicular of x when s is too short to give a direction.
SVec4 UnitOrPerpendicular(const SVec4 &s, const SVec4 &x)
{
    const float flLen = Length(s);
    if (flLen < g_flNearlyZero) {
        SVec4 perp;
        PerpendicularVector(perp, x);
        return perp;
    }
    return s * RecipEst(flLen);
}

} // namespace

void SXform::FromLookAt(SXform &out, const SVec4 &forward, const SVec4 &up)
{
    const SVec4 x = WithW(Normalize(forward), 0.0f);
    const SVec4 y = UnitOrPerpendicular(Cross(up, x), x);
    SetRotationRows(out, x, y, Cross(x, y));
}

void SXform::FromLookAtYUp(SXform &out, const SVec4 &forward, const SVec4 &up)
{
    const SVec4 x = WithW(Normalize(forward), 0.0f);
    const SVec4 z = UnitOrPerpendicular(Cross(x, up), x);
    SetRotationRows(out, x, Cross(z, x), z);
}

void SXform::FromForwardZUp(SXform &out, const SVec4 &forward)
{
    FromLookAt(out, forward, g_vecZAxis);
}

void SXform::FromForwardYUp(SXform &out, const SVec4 &forward)
{
    // A pure heading: the vertical part of forward is dropped first.
    FromLookAt(out, FlattenXY(forward), g_vecZAxis);
}

void SXform::FromForwardUpSafe(SXform &out, const SVec4 &direction)
{
    const SVec4 d = WithW(Normalize(direction, g_vecZAxis), 0.0f);
    SVec4 a, b;
    PerpendicularBasis(d, a, b);
    SetRotationRows(out, a, b, d);
}

void SXform::FromEuler(SXform &out, const SVec4 &angles)
{
    SQuat q;
    QuatFromEuler(q, angles.x, angles.y, angles.z, EULERK_XYZ);
    FromQuat(out, q);
}

void SXform::FromYawPitch(SXform &out, float yaw, float pitch)
{
    SXform xformPitch, xformYaw;
    // Pitch is an elevation here: positive turns the forward axis upwards.
    FromAxisAngle(xformPitch, g_vecYAxis, -pitch);
    FromAxisAngle(xformYaw, g_vecZAxis, yaw);
    Multiply(out, xformPitch, xformYaw);
}

void SXform::FromAxisAngle(SXform &out, const SVec4 &axis, float angle)
{
    RotationRows(out, axis, std::cos(angle), std::sin(angle));
}

void SXform::FromRotationVector(SXform &out, const SVec4 &rotation)
{
    const float flAngle = Length(rotation);
    if (flAngle >= g_flNearlyZero)
        FromAxisAngle(out, rotation * RecipEst(flAngle), flAngle);
    else
        out = g_xformIdentity;
}

void SXform::FromTwoVectors(SXform &out, const SVec4 &from, const SVec4 &to)
{
    const float flLenFrom = Length(from);
    const float flLenTo = Length(to);
    if (flLenFrom < g_flNearlyZero || flLenTo < g_flNearlyZero) {
        out = g_xformIdentity;
        return;
    }
    // Parallel or opposite directions turn about a perpendicular of from.
    const SVec4 n = Cross(from, to);
    const float flLenN = Length(n);
    SVec4 axis;
    if (flLenN > g_flNearlyZero)
        axis = n * RecipEst(flLenN);
    else
        PerpendicularVector(axis, from);
    const float c = ClampAbs(Dot3(from, to) * RecipEst(flLenFrom * flLenTo), 1.0f);
    const float s = SqrtEst(1.0f - c * c);
    RotationRows(out, axis, c, s);
}

void SXform::SplitTilt(const SXform &m, SXform *pRotation, SXform *pUpright)
{
    SXform tilt;
    FromTwoVectors(tilt, m.row[2], g_vecZAxis);
    if (pUpright) {
        const SVec4 r0 = TransformDir(m.row[0], tilt);
        const SVec4 r1 = TransformDir(m.row[1], tilt);
        const SVec4 r2 = TransformDir(m.row[2], tilt);
        const SVec4 r3 = WithW(m.row[3], 1.0f);
        pUpright->row[0] = r0;
        pUpright->row[1] = r1;
        pUpright->row[2] = r2;
        pUpright->row[3] = r3;
    }
    if (pRotation)
        *pRotation = tilt;
}

void SXform::Orthonormalize(SXform &out, const SXform &m)
{
    // A zero row 0 falls back to the x axis and a row 1 parallel to it to a
    // perpendicular, so degenerate input still gives a right-handed frame.
    const SVec4 x = WithW(Normalize(m.row[0]), 0.0f);
    const SVec4 z = UnitOrPerpendicular(Cross(x, m.row[1]), x);
    const SVec4 y = Normalize(Cross(z, x));
    out.row[0] = x;
    out.row[1] = y;
    out.row[2] = z;
    out.row[3] = WithW(m.row[3], 1.0f);
}

void SXform::MultiplyTransposed(SXform &out, const SXform &a, const SXform &b)
{
    const SVec4 &a0 = a.row[0], &a1 = a.row[1], &a2 = a.row[2];
    const SVec4 r0 = TransformDir({a0.x, a1.x, a2.x, 0.0f}, b);
    const SVec4 r1 = TransformDir({a0.y, a1.y, a2.y, 0.0f}, b);
    const SVec4 r2 = TransformDir({a0.z, a1.z, a2.z, 0.0f}, b);
    out.row[0] = r0;
    out.row[1] = r1;
    out.row[2] = r2;
    out.row[3] = b.row[3];
}

void SXform::RelativeTo(SXform &out, const SXform &b, const SXform &a)
{
    SXform inv;
    Inverse(inv, b);
    Multiply(out, inv, a);
}

void SXform::Lerp(SXform &out, const SXform &a, const SXform &b, const SVec4 &weights)
{
    for (int i = 0; i < 3; ++i)
        out.row[i] = WithW(VecLerp(a.row[i], b.row[i], weights), 0.0f);
    out.row[3] = WithW(VecLerp(a.row[3], b.row[3], weights), 1.0f);
}

namespace {

// Every lane of |a - b| strictly below tol; a NaN lane fails.
bool FRowWithin(const SVec4 &a, const SVec4 &b, float tol)
{
    const SVec4 d = VecAbs(a - b);
    return d.x < tol && d.y < tol && d.z < tol && d.w < tol;
}

} // namespace

bool SXform::FNearlyEqual(const SXform &a, const SXform &b, float tolRotation, float tolTranslation)
{
    return FRowWithin(a.row[0], b.row[0], tolRotation) && FRowWithin(a.row[1], b.row[1], tolRotation) &&
           FRowWithin(a.row[2], b.row[2], tolRotation) && FRowWithin(a.row[3], b.row[3], tolTranslation);
}

bool SXform::FIsOrthonormal(const SXform &m, float tol)
{
    // Row products over all four lanes: the translation row takes part too.
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            const float flWant = i == j ? 1.0f : 0.0f;
            if (!(std::fabs(Dot4(m.row[i], m.row[j]) - flWant) < tol))
                return false;
        }
    }
    return true;
}

bool SXform::FInvertGaussJordan(const SXform &m, SXform &out)
{
    constexpr int s_cDim = 4;
    float a[s_cDim * s_cDim];
    float inv[s_cDim * s_cDim];
    for (int i = 0; i < s_cDim; ++i) {
        const SVec4 &r = m.row[i];
        a[i * s_cDim + 0] = r.x;
        a[i * s_cDim + 1] = r.y;
        a[i * s_cDim + 2] = r.z;
        a[i * s_cDim + 3] = r.w;
    }
    const bool fOk = InvertMatrix(s_cDim, a, inv);
    for (int i = 0; i < s_cDim; ++i) {
        const float *p = &inv[i * s_cDim];
        out.row[i] = {p[0], p[1], p[2], p[3]};
    }
    return fOk;
}

bool SXform::FPointsInside(const SXform &frame, const SVec4 &point, SVec4 &coordsOut)
{
    SXform affine = frame;
    for (int i = 0; i < 3; ++i)
        affine.row[i].w = 0.0f;
    affine.row[3].w = 1.0f;
    SXform inv;
    if (!FInvertGaussJordan(affine, inv)) {
        coordsOut = {0.0f, 0.0f, 0.0f, 0.0f};
        return false;
    }
    coordsOut = WithW(TransformPoint(WithW(point, 1.0f), inv), 0.0f);
    return true;
}

void SXform::EulerFromXform(SVec4 &out, const SXform &m)
{
    const float pitch = std::asin(ClampAbs(-m.row[0].z, 1.0f));
    float roll = 0.0f;
    float yaw;
    if (pitch >= s_flGimbalPitch) {
        yaw = std::atan2(-m.row[1].x, m.row[2].x);
    } else if (pitch <= -s_flGimbalPitch) {
        yaw = std::atan2(-m.row[1].x, -m.row[2].x);
    } else {
        roll = std::atan2(m.row[1].z, m.row[2].z);
        yaw = std::atan2(m.row[0].y, m.row[0].x);
    }
    out = {roll, pitch, yaw, yaw};
}

float SXform::YawPitchOfX(const SVec4 &direction, float &yaw, float &pitch)
{
    const SVec4 &d = direction;
    yaw = std::atan2(d.y, d.x);
    pitch = std::atan2(d.z, std::sqrt(d.x * d.x + d.y * d.y));
    return pitch;
}

float YawFromVec(const SVec4 &direction)
{
    return std::atan2(direction.y, direction.x);
}

SVec4 SXform::CosRotationAngle(const SXform &m)
{
    const float c = (m.row[0].x + m.row[1].y + m.row[2].z - 1.0f) * 0.5f;
    return VecSplat(ClampAbs(c, 1.0f));
}

SVec4 SXform::UniformScale(const SXform &m)
{
    const float flMaxSq = std::max(std::max(LengthSq(m.row[0]), LengthSq(m.row[1])), LengthSq(m.row[2]));
    return VecSplat(SqrtEst(flMaxSq));
}
