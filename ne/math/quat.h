#pragma once

#include "ne/math/vec.h"

struct SXform;

// Rotation quaternion: imaginary part in x, y, z, real part in w.
struct alignas(16) SQuat : SVec4
{
    SQuat() = default;
    constexpr SQuat(float x_, float y_, float z_, float w_) : SVec4{x_, y_, z_, w_} {}
    constexpr explicit SQuat(const SVec4 &v) : SVec4(v) {}
};
static_assert(sizeof(SQuat) == 16);

inline constexpr SQuat g_quatIdentity = {0.0f, 0.0f, 0.0f, 1.0f};

// Euler orders: the axis rotations in the order they act on a vector; the
// first-named axis stands leftmost in the row-vector product.
enum eulerk : int
{
    EULERK_XYZ = 0, // Rx * Ry * Rz: roll, pitch, yaw (the default)
    EULERK_YZX = 1,
    EULERK_ZXY = 2,
    EULERK_XZY = 3,
    EULERK_YXZ = 4,
    EULERK_ZYX = 5,
};

// a (x) b: applies b first, then a.
SQuat QuatMultiply(const SQuat &a, const SQuat &b);
inline SQuat QuatConjugate(const SQuat &q)
{
    return {-q.x, -q.y, -q.z, q.w};
}
// q scaled to unit length over all four lanes by the refined reciprocal
// square root estimate; no zero guard.
SQuat QuatNormalize(const SQuat &q);
// (n sin(angle/2), cos(angle/2)) for a unit axis n.
SQuat QuatFromAxisAngle(const SVec4 &axis, float angle);
// v' = q v q^-1 for a unit q; w of the result is 0.
SVec4 QuatRotate(const SQuat &q, const SVec4 &v);

// Conversions and interpolation. Order indices outside 0..5 act as order 0.
SQuat &QuatFromMatrix(SQuat &qOut, const SXform &m);
SQuat &QuatFromEuler(SQuat &qOut, float ax, float ay, float az, int eulerk);
void EulerFromQuat(const SQuat &q, float &ax, float &ay, float &az, int eulerk);
SQuat &QuatBetweenVectors(SQuat &qOut, const SVec4 &from, const SVec4 &to);
// Lane x of t is the weight; the result is not renormalised.
SQuat &QuatSlerp(SQuat &qOut, const SQuat &q0, const SQuat &q1, const SVec4 &t);
// Axis and angle of a rotation quaternion: axis = normalise(q.xyz) with
// fallback (1, 0, 0, 0) (its w lane is q.w times the same scale and means
// nothing); angle = WrapAngle(2 atan2(|q.xyz|, q.w)).
float AxisAngleFromQuat(const SQuat &q, SVec4 &axis);
