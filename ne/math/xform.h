#pragma once

#include "ne/math/vec.h"

struct SQuat;
struct SApproachParams;
struct SPhysHit;

// 4x4 transform of row vectors: rows 0..2 are the images of the x, y and z
// axes (w = 0), row 3 the translation (w = 1). A point p maps to
// p.x row0 + p.y row1 + p.z row2 + row3; A x B applies A first, then B.
struct alignas(16) SXform
{
    SVec4 row[4];

    // Products and application.
    // Full four-by-four product a x b (all sixteen entries).
    static SXform &Multiply(SXform &out, const SXform &a, const SXform &b);
    // Affine product: rows 0..2 of a carried by b as directions, row 3 as a point.
    static SXform &MultiplyAffine(SXform &out, const SXform &a, const SXform &b);
    static SVec4 TransformPoint(const SVec4 &p, const SXform &m);
    static SVec4 TransformDir(const SVec4 &d, const SXform &m);
    // Rotation rows of a unit quaternion, row 3 = (0, 0, 0, 1).
    static SXform &FromQuat(SXform &out, const SQuat &q);

    // Construction and queries.
    static void FromLookAt(SXform &out, const SVec4 &forward, const SVec4 &up);
    static void FromLookAtYUp(SXform &out, const SVec4 &forward, const SVec4 &up);
    static void FromForwardZUp(SXform &out, const SVec4 &forward);
    static void FromForwardYUp(SXform &out, const SVec4 &forward);
    static void FromForwardUpSafe(SXform &out, const SVec4 &direction);
    static void FromEuler(SXform &out, const SVec4 &angles);
    static void FromYawPitch(SXform &out, float yaw, float pitch);
    static void FromAxisAngle(SXform &out, const SVec4 &axis, float angle);
    static void FromRotationVector(SXform &out, const SVec4 &rotation);
    static void FromTwoVectors(SXform &out, const SVec4 &from, const SVec4 &to);
    static void SplitTilt(const SXform &m, SXform *pRotation, SXform *pUpright);
    static void Orthonormalize(SXform &out, const SXform &m);
    static void MultiplyTransposed(SXform &out, const SXform &a, const SXform &b);
    static void RelativeTo(SXform &out, const SXform &b, const SXform &a);
    static void Lerp(SXform &out, const SXform &a, const SXform &b, const SVec4 &weights);
    static bool FNearlyEqual(const SXform &a, const SXform &b, float tolRotation, float tolTranslation);
    static bool FIsOrthonormal(const SXform &m, float tol);
    static bool FInvertGaussJordan(const SXform &m, SXform &out);
    // The coordinates of a point in a frame: rows 0..2 its axes (their w ignored), row 3 its
    // origin. Writes (x, y, z, 0) with point = origin + x row0 + y row1 + z row2 and returns
    // true; false, with zero coordinates, when the axes span no volume. Blend cells take their
    // barycentric weights from it.
    static bool FPointsInside(const SXform &frame, const SVec4 &point, SVec4 &coordsOut);
    static void EulerFromXform(SVec4 &out, const SXform &m);
    static float YawPitchOfX(const SVec4 &direction, float &yaw, float &pitch);
    static SVec4 CosRotationAngle(const SXform &m);
    static SVec4 UniformScale(const SXform &m);

    // Decomposition and blending.
    static void Decompose(const SXform &m, SVec4 *pTranslation, SXform *pRotation, SVec4 *pScale);
    static void DecomposeRelative(const SXform &a, const SXform &b, SVec4 *pTranslation, SQuat *pRotation,
                                  SVec4 *pScale);
    static float ToAxisAngle(const SXform &m, float &angle, SVec4 &axis);
    static SVec4 &ToRotationVector(SVec4 &out, const SXform &m);
    static SXform &Blend(SXform &out, const SXform &a, const SXform &b, const SVec4 &weights);
    static SXform &BlendAroundPivot(SXform &out, const SXform &a, const SXform &b, const SVec4 &pivot,
                                    const SVec4 &weights);

    // Rotation springs.
    static void SpringTowards(const SXform &a, const SXform &b, float dt, const SApproachParams &params,
                              SXform *pOut, SVec4 *pAngularVelocity);
    static void SwingTowards(const SXform &a, const SVec4 &angularVelocityRef, const SXform &b, float dt,
                             const SApproachParams &params, SXform *pOut, SVec4 *pAngularVelocity);

    // Inverse and application.
    // General inverse by cofactors; no singularity test (a zero determinant
    // gives non-finite entries).
    static SXform &Inverse(SXform &out, const SXform &m);
    // Rows of the inverse transpose of the 3x3 part: the cross products of the axes
    // (y x z, z x x, x x y) over the determinant, whose reciprocal takes one Newton step.
    // Lane w of each row is 0. A point q = p M has p.i = Dot3(q, out[i]); a normal n
    // maps to n.x out[0] + n.y out[1] + n.z out[2].
    static void InverseTranspose3(SVec4 *aRowOut /* [3] */, const SXform &m);
    static SXform &FromAxisAngle2(SXform &out, const SVec4 &axis, float angle);
    // p.xyz as a point; w = p.w times the largest axis scale of m.
    static SVec4 &TransformPointScaled(SVec4 &out, const SVec4 &p, const SXform &m);
    // Entry and exit points of each hit as points, its planes as planes (renormalised); nothing for
    // a count of 0 or less.
    static void TransformPoints(const SXform &m, int cHit, SPhysHit *aHit);
};
static_assert(sizeof(SXform) == 64 && alignof(SXform) == 16);

inline constexpr SXform g_xformIdentity = {{
    {1.0f, 0.0f, 0.0f, 0.0f},
    {0.0f, 1.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, 1.0f, 0.0f},
    {0.0f, 0.0f, 0.0f, 1.0f},
}};

inline SVec4 SXform::TransformPoint(const SVec4 &p, const SXform &m)
{
    __m128 r = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(p.x), Load(m.row[0])), Load(m.row[3]));
    r = _mm_add_ps(r, _mm_mul_ps(_mm_set1_ps(p.y), Load(m.row[1])));
    return Store(_mm_add_ps(r, _mm_mul_ps(_mm_set1_ps(p.z), Load(m.row[2]))));
}

inline SVec4 SXform::TransformDir(const SVec4 &d, const SXform &m)
{
    __m128 r = _mm_mul_ps(_mm_set1_ps(d.x), Load(m.row[0]));
    r = _mm_add_ps(r, _mm_mul_ps(_mm_set1_ps(d.y), Load(m.row[1])));
    return Store(_mm_add_ps(r, _mm_mul_ps(_mm_set1_ps(d.z), Load(m.row[2]))));
}
