#include "ne/math/angle.h"
#include "ne/math/quat.h"
#include "ne/math/xform.h"

#include <cmath>

namespace {

// Tolerance of the orthonormality test on the rescaled rows.
constexpr float s_flOrthoTol = 1e-4f;
// Scales this close to 1 on every axis come back as exactly 1.
constexpr float s_flUnitScaleTol = 1e-4f;

// Axis and angle of the rotation that turns ra into rb (both pure rotations).
float RelativeAxisAngle(const SXform &ra, const SXform &rb, SVec4 &axis)
{
    SXform rel;
    SXform::MultiplyTransposed(rel, ra, rb);
    SQuat q;
    QuatFromMatrix(q, rel);
    return AxisAngleFromQuat(q, axis);
}

// Row i of r scaled by lane i of s, w cleared; row 3 = t as a point.
void ComposeScaled(SXform &out, const SXform &r, const SVec4 &s, const SVec4 &t)
{
    out.row[0] = WithW(r.row[0] * s.x, 0.0f);
    out.row[1] = WithW(r.row[1] * s.y, 0.0f);
    out.row[2] = WithW(r.row[2] * s.z, 0.0f);
    out.row[3] = WithW(t, 1.0f);
}

} // namespace

void SXform::Decompose(const SXform &m, SVec4 *pTranslation, SXform *pRotation, SVec4 *pScale)
{
    // Read everything first: an output may alias m.
    const SVec4 t = m.row[3];
    const float l0 = Length(m.row[0]);
    const float l1 = Length(m.row[1]);
    const float l2 = Length(m.row[2]);
    if (pRotation) {
        SXform rot;
        rot.row[0] = WithW(m.row[0] * RecipEst(l0), 0.0f);
        rot.row[1] = WithW(m.row[1] * RecipEst(l1), 0.0f);
        rot.row[2] = WithW(m.row[2] * RecipEst(l2), 0.0f);
        rot.row[3] = g_vecOrigin;
        if (!FIsOrthonormal(rot, s_flOrthoTol)) {
            // Sheared (or zero) axes: a right-handed frame from the directions
            // of rows 0 and 1 of m itself, so a zero axis row falls back to a
            // perpendicular instead of spreading NaN.
            Orthonormalize(rot, m);
            rot.row[3] = g_vecOrigin;
        }
        *pRotation = rot;
    }
    if (pScale)
        *pScale = {l0, l1, l2, l2};
    if (pTranslation)
        *pTranslation = t;
}

void SXform::DecomposeRelative(const SXform &a, const SXform &b, SVec4 *pTranslation, SQuat *pRotation,
                               SVec4 *pScale)
{
    SXform m;
    MultiplyAffine(m, a, b);
    SXform rot;
    SVec4 scale;
    Decompose(m, nullptr, &rot, &scale);
    if (pScale) {
        const SVec4 d = VecAbs(scale - SVec4{1.0f, 1.0f, 1.0f, 1.0f});
        if (d.x < s_flUnitScaleTol && d.y < s_flUnitScaleTol && d.z < s_flUnitScaleTol)
            scale = {1.0f, 1.0f, 1.0f, 1.0f};
        *pScale = scale;
    }
    if (pRotation)
        QuatFromMatrix(*pRotation, rot);
    if (pTranslation)
        *pTranslation = m.row[3];
}

float SXform::ToAxisAngle(const SXform &m, float &angle, SVec4 &axis)
{
    // The rows are taken as they are: meant for transforms without scale.
    SXform rot;
    rot.row[0] = WithW(m.row[0], 0.0f);
    rot.row[1] = WithW(m.row[1], 0.0f);
    rot.row[2] = WithW(m.row[2], 0.0f);
    rot.row[3] = g_vecOrigin;
    SQuat q;
    QuatFromMatrix(q, rot);
    angle = AxisAngleFromQuat(q, axis);
    return angle;
}

SVec4 &SXform::ToRotationVector(SVec4 &out, const SXform &m)
{
    float angle;
    SVec4 axis;
    ToAxisAngle(m, angle, axis);
    out = WithW(axis * angle, 0.0f);
    return out;
}

SXform &SXform::Blend(SXform &out, const SXform &a, const SXform &b, const SVec4 &weights)
{
    SVec4 tA, tB, sA, sB;
    SXform rA, rB;
    Decompose(a, &tA, &rA, &sA);
    Decompose(b, &tB, &rB, &sB);

    // Part of the shorter turn from rA to rB, applied after rA.
    SVec4 axis;
    const float angle = RelativeAxisAngle(rA, rB, axis);
    SXform partial;
    FromAxisAngle(partial, axis, angle * weights.x);
    SXform rot;
    Multiply(rot, rA, partial);

    ComposeScaled(out, rot, VecLerp(sA, sB, weights), VecLerp(tA, tB, weights));
    return out;
}

SXform &SXform::BlendAroundPivot(SXform &out, const SXform &a, const SXform &b, const SVec4 &pivot,
                                 const SVec4 &weights)
{
    SVec4 tA, tB, sA, sB;
    SXform rA, rB;
    Decompose(a, &tA, &rA, &sA);
    Decompose(b, &tB, &rB, &sB);

    // Swing: turn the pivot axis part of the way from its direction under A
    // towards its direction under B.
    SVec4 axisSwing;
    const float angleSwing =
        AngleBetweenVectors(TransformDir(pivot, rA), TransformDir(pivot, rB), &axisSwing);
    SXform swing;
    FromAxisAngle(swing, axisSwing, angleSwing * weights.x);
    SXform r1;
    Multiply(r1, rA, swing);
    const SVec4 n = NormalizeUnguarded(TransformDir(pivot, r1));

    // The free blend's rotation, used only to measure the twist about n.
    SVec4 axisFree;
    const float angleFree = RelativeAxisAngle(rA, rB, axisFree);
    SXform partial, rFree;
    FromAxisAngle(partial, axisFree, angleFree * weights.x);
    Multiply(rFree, rA, partial);

    SVec4 r;
    PerpendicularVector(r, pivot);
    const SVec4 u1 = TransformDir(r, r1);
    const SVec4 u2 = TransformDir(r, rFree);
    SVec4 axisTwist;
    const float angleTwist = AngleBetweenVectors(u1 - n * Dot3(u1, n), u2 - n * Dot3(u2, n), &axisTwist);
    SXform twist;
    FromAxisAngle(twist, axisTwist, angleTwist);
    SXform rot;
    Multiply(rot, r1, twist);

    ComposeScaled(out, rot, VecLerp(sA, sB, weights), VecLerp(tA, tB, weights));
    return out;
}
