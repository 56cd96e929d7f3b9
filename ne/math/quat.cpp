#include "ne/math/quat.h"

#include "ne/math/scalar.h"
#include "ne/math/xform.h"

#include <cmath>

SQuat QuatMultiply(const SQuat &a, const SQuat &b)
{
    const SVec4 v = b * a.w + a * b.w + Cross(a, b);
    return {v.x, v.y, v.z, a.w * b.w - Dot3(a, b)};
}

SQuat QuatFromAxisAngle(const SVec4 &axis, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
}

SVec4 QuatRotate(const SQuat &q, const SVec4 &v)
{
    // v + 2w (u x v) + 2 u x (u x v), u = q.xyz
    const SVec4 t = Cross(q, v) * 2.0f;
    const SVec4 r = v + t * q.w + Cross(q, t);
    return WithW(r, 0.0f);
}

SQuat QuatNormalize(const SQuat &q)
{
    const __m128 m = Load(q);
    return SQuat(Store(_mm_mul_ps(m, RecipSqrtM(Dot4M(m, m)))));
}

float AxisAngleFromQuat(const SQuat &q, SVec4 &axis)
{
    axis = Normalize(q);
    return WrapAngle(2.0f * std::atan2(Length(q), q.w));
}

SXform &SXform::FromQuat(SXform &out, const SQuat &q)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    out.row[0] = {1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + w * z), 2.0f * (x * z - w * y), 0.0f};
    out.row[1] = {2.0f * (x * y - w * z), 1.0f - 2.0f * (z * z + x * x), 2.0f * (y * z + w * x), 0.0f};
    out.row[2] = {2.0f * (x * z + w * y), 2.0f * (y * z - w * x), 1.0f - 2.0f * (x * x + y * y), 0.0f};
    out.row[3] = g_vecOrigin;
    return out;
}

SQuat &QuatFromMatrix(SQuat &qOut, const SXform &m)
{
    auto e = [&m](int i, int j) { return (&m.row[i].x)[j]; };
    float q[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const float t = e(2, 2) + (e(0, 0) + e(1, 1));
    if (t > 0.0f) {
        const float s = std::sqrt(t + 1.0f);
        const float f = 0.5f / s;
        q[3] = 0.5f * s;
        q[0] = (e(1, 2) - e(2, 1)) * f;
        q[1] = (e(2, 0) - e(0, 2)) * f;
        q[2] = (e(0, 1) - e(1, 0)) * f;
    } else {
        constexpr int s_aiNext[3] = {1, 2, 0};
        int i = e(0, 0) < e(1, 1) ? 1 : 0;
        if (e(i, i) < e(2, 2))
            i = 2;
        const int j = s_aiNext[i];
        const int k = s_aiNext[j];
        const float s = std::sqrt(e(i, i) - (e(j, j) + e(k, k)) + 1.0f);
        const float f = s != 0.0f ? 0.5f / s : 0.0f;
        q[i] = 0.5f * s;
        q[3] = (e(j, k) - e(k, j)) * f;
        q[j] = (e(i, j) + e(j, i)) * f;
        q[k] = (e(i, k) + e(k, i)) * f;
    }
    qOut = {q[0], q[1], q[2], q[3]};
    return qOut;
}

namespace {

// Elementary rotations as row-vector transforms.
SXform RotationX(float s, float c)
{
    return {{{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}}};
}

SXform RotationY(float s, float c)
{
    return {{{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}}};
}

SXform RotationZ(float s, float c)
{
    return {{{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

// Per order: which axis stands in each product position (0 x, 1 y, 2 z).
constexpr int s_aaiEulerAxis[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {1, 0, 2}, {2, 1, 0}};

} // namespace

SQuat &QuatFromEuler(SQuat &qOut, float ax, float ay, float az, int eulerk)
{
    if (eulerk < 0 || eulerk > 5)
        eulerk = EULERK_XYZ;
    const SXform aRot[3] = {RotationX(std::sin(ax), std::cos(ax)), RotationY(std::sin(ay), std::cos(ay)),
                            RotationZ(std::sin(az), std::cos(az))};
    const int *aiAxis = s_aaiEulerAxis[eulerk];
    SXform ab, abc;
    SXform::Multiply(ab, aRot[aiAxis[0]], aRot[aiAxis[1]]);
    SXform::Multiply(abc, ab, aRot[aiAxis[2]]);
    return QuatFromMatrix(qOut, abc);
}

namespace {

// How EulerFromQuat reads each order: the sign of the products yz, zx, xy
// in the numerators 2(wx +- yz), 2(wy +- zx), 2(wz +- xy), and which axis
// takes the asin.
struct SEulerForm
{
    float aSign[3];
    int iAxisAsin;
};

constexpr SEulerForm s_aEulerForm[6] = {
    {{1, -1, 1}, 1}, {{1, 1, -1}, 2}, {{-1, 1, 1}, 0}, {{-1, -1, 1}, 2}, {{1, -1, -1}, 0}, {{-1, 1, -1}, 1},
};

// NaN and values below -1 become -1, values above 1 become 1.
float ClampForAsin(float v)
{
    return v > 1.0f ? 1.0f : (v >= -1.0f ? v : -1.0f);
}

} // namespace

void EulerFromQuat(const SQuat &q, float &ax, float &ay, float &az, int eulerk)
{
    if (eulerk < 0 || eulerk > 5)
        eulerk = EULERK_XYZ;
    const SEulerForm &form = s_aEulerForm[eulerk];
    const float aComp[3] = {q.x, q.y, q.z};
    const float aSq[3] = {q.x * q.x, q.y * q.y, q.z * q.z};
    const float ww = q.w * q.w;
    // Product of the other two components of axis k: yz, zx, xy.
    const float aCross[3] = {q.y * q.z, q.z * q.x, q.x * q.y};
    float aAngle[3];
    const int m = form.iAxisAsin;
    for (int k = 0; k < 3; ++k) {
        const float num = 2.0f * (q.w * aComp[k] + form.aSign[k] * aCross[k]);
        if (k == m) {
            aAngle[k] = std::asin(ClampForAsin(num));
            continue;
        }
        // The remaining axis counts positive in the denominator; this axis
        // and the asin axis count negative.
        const int o = 3 - k - m;
        aAngle[k] = std::atan2(num, ww + aSq[o] - aSq[k] - aSq[m]);
    }
    ax = aAngle[0];
    ay = aAngle[1];
    az = aAngle[2];
}

SQuat &QuatBetweenVectors(SQuat &qOut, const SVec4 &from, const SVec4 &to)
{
    const SVec4 n = Cross(from, to);
    const float h = LengthSq(n);
    const float dot = Dot3(from, to);
    SVec4 axis;
    float theta;
    if (h > g_flNormalizeMinSq) {
        const float sinTheta = std::sqrt(h) / std::sqrt(LengthSq(from) * LengthSq(to));
        theta = std::asin(sinTheta < 1.0f ? sinTheta : 1.0f);
        axis = n * RecipEst(std::sqrt(h));
        if (dot < 0.0f)
            theta = g_flPi - theta;
    } else {
        // Parallel pair: any axis perpendicular to from. A zero vector has
        // none; its fallback axis makes the identity (theta = 0) instead of NaN.
        const SVec4 perp = std::fabs(from.x) > std::fabs(from.y) ? SVec4{from.z, 0.0f, -from.x, 0.0f}
                                                                 : SVec4{0.0f, from.z, -from.y, 0.0f};
        axis = Normalize(perp);
        theta = dot >= 0.0f ? 0.0f : g_flPi;
    }
    const float s = std::sin(theta * 0.5f);
    const SVec4 q = {axis.x * s, axis.y * s, axis.z * s, std::cos(theta * 0.5f)};
    qOut = QuatNormalize(SQuat(q));
    return qOut;
}

SQuat &QuatSlerp(SQuat &qOut, const SQuat &q0, const SQuat &q1In, const SVec4 &t)
{
    SVec4 q1 = q1In;
    float d = Dot4(q0, q1);
    if (d < 0.0f) {
        q1 = -q1;
        d = -d;
    }
    constexpr float s_flLinear = 0.999f;
    float w0, w1;
    if (d >= s_flLinear) {
        w0 = 1.0f - t.x;
        w1 = t.x;
    } else {
        const float theta = std::acos(d);
        const float s = std::sin(theta);
        w0 = std::sin((1.0f - t.x) * theta) / s;
        w1 = std::sin(t.x * theta) / s;
    }
    qOut = SQuat(q0 * w0 + q1 * w1);
    return qOut;
}
