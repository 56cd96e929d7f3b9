// Points, vectors and matrices for scripts.

#include "ne/anim/scripterror.h"
#include "ne/math/angle.h"
#include "ne/math/closest.h"
#include "ne/math/catmullrom.h"
#include "ne/math/hermite.h"
#include "ne/math/spring.h"
#include "ne/math/vec.h"
#include "ne/math/xform.h"
#include "ne/natives/nativebodies.h"
#include "ne/object/so.h"
#include "ne/script/splicestruct.h"

#include <cfloat>
#include <cmath>

namespace {

constexpr int32_t kScriptErrorSingular = 5;
constexpr int32_t kScriptErrorInterpFraction = 4;
constexpr float kgOrthonormalTolerance = 1e-4f;
constexpr float kgUnitAxisTolerance = 1e-4f;  // on the squared length
constexpr float kgDegenerateLineSq = 1e-4f;   // a shorter line gives its first point
constexpr uint64_t kHashLayoutRotateRad = 0xE2C2B6D6B0FA9B0D;      // m_rad, m_normal
constexpr uint64_t kHashLayoutClosestSegments = 0x0000701B8C389ABC; // m_u0, m_u1, m_s
constexpr uint64_t kHashLayoutPosTraj = 0x002C3ADE5266C8DA;         // m_pos, m_s, m_dt

CSpliceStruct *PStructOfLayout(uint64_t hashLayout, const void *const *apvField)
{
    return CSpliceStruct::PNew(PSpliceStructDescFromHash(hashLayout), apvField);
}

// The two segments' parameters of their closest points (found on the points given, or on
// them flattened to the ground plane), and the distance in three dimensions between the points
// at those parameters on the segments as given.
CSpliceStruct *PClosestSegments(const SVec4 &pos0a, const SVec4 &pos0b, const SVec4 &pos1a, const SVec4 &pos1b,
                                bool fFlat)
{
    SVec4 aParam[2];
    if (fFlat)
        ClosestParamsSegmentSegment(FlattenXY(pos0a), FlattenXY(pos0b), FlattenXY(pos1a), FlattenXY(pos1b), aParam);
    else
        ClosestParamsSegmentSegment(pos0a, pos0b, pos1a, pos1b, aParam);
    const float u0 = aParam[0].x, u1 = aParam[1].x;
    const SVec4 d = VecLerp(pos1a, pos1b, u1) - VecLerp(pos0a, pos0b, u0);
    const float sSq = Dot3(d, d);
    const float s = sSq < FLT_MIN ? 0.0f : std::sqrt(sSq);
    const void *const apvField[] = {&u0, &u1, &s};
    return PStructOfLayout(kHashLayoutClosestSegments, apvField);
}

// The rotation rows with fourth lanes 0 and the translation row (0, 0, 0, 1).
SXform RotationOf(const SXform &mat)
{
    SXform rot;
    for (int i = 0; i < 3; ++i)
        rot.row[i] = {mat.row[i].x, mat.row[i].y, mat.row[i].z, 0.0f};
    rot.row[3] = g_vecOrigin;
    return rot;
}

// The projection of pos on the line through a and b, clamped to the segment when asked.
SVec4 ClosestOnLine(const SVec4 &pos, const SVec4 &a, const SVec4 &b, bool fSegment)
{
    const SVec4 d = b - a;
    const float dd = Dot3(d, d);
    if (dd < kgDegenerateLineSq)
        return a;
    float t = Dot3(pos - a, d) / dd;
    if (fSegment)
        t = std::fmin(std::fmax(t, 0.0f), 1.0f);
    return a + d * t;
}

} // namespace

void NativeLerp4(const CGlobalNativeCtx *, SVec4 *presult, const SVec4 &a, const SVec4 &b, float u)
{
    *presult = {a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u, a.z + (b.z - a.z) * u, a.w + (b.w - a.w) * u};
}

void NativeMidpoint(const CGlobalNativeCtx *, SVec4 *presult, const SVec4 &pos1, const SVec4 &pos2)
{
    *presult = {(pos1.x + pos2.x) * 0.5f, (pos1.y + pos2.y) * 0.5f, (pos1.z + pos2.z) * 0.5f,
                (pos1.w + pos2.w) * 0.5f};
}

void NativeMirrorY(const CGlobalNativeCtx *, SVec4 *presult, const SVec4 &vec)
{
    *presult = {vec.x, -vec.y, vec.z, 0.0f};
}

void NativeDropZ(const CGlobalNativeCtx *, SVec4 *presult, const SVec4 &vec)
{
    *presult = {vec.x, vec.y, 0.0f, vec.w};
}

void NativeMatrixTranspose(const CGlobalNativeCtx *, SXform *presult, const SXform &mat)
{
    const float(*a)[4] = reinterpret_cast<const float(*)[4]>(&mat);
    SXform out;
    float(*o)[4] = reinterpret_cast<float(*)[4]>(&out);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            o[i][j] = a[j][i];
    *presult = out;
}

void NativeMatrixInvert(const CGlobalNativeCtx *, SXform *presult, const SXform &mat)
{
    SXform out;
    if (!SXform::FInvertGaussJordan(mat, out)) {
        RaiseScriptError(kScriptErrorSingular);
        out = g_xformIdentity;
    }
    *presult = out;
}

void NativeMatrixRelative(const CGlobalNativeCtx *, SXform *presult, const SXform &mat1, const SXform &mat2)
{
    SXform inv;
    SXform::Inverse(inv, mat1);
    SXform::Multiply(*presult, inv, mat2);
}

void NativeMatrixInterpolateRotation(const CGlobalNativeCtx *, SXform *presult, const SXform &mat1,
                                     const SXform &mat2, float uinterp)
{
    if (!(uinterp >= 0.0f && uinterp <= 1.0f)) {
        RaiseScriptError(kScriptErrorInterpFraction);
        *presult = g_xformIdentity;
        return;
    }
    const SXform rot1 = RotationOf(mat1), rot2 = RotationOf(mat2);
    SXform rot1T, delta;
    NativeMatrixTranspose(nullptr, &rot1T, rot1);
    rot1T.row[3] = g_vecOrigin;
    SXform::Multiply(delta, rot1T, rot2);
    float angle = 0.0f;
    SVec4 axis = g_vecZAxis;
    SXform::ToAxisAngle(delta, angle, axis);
    SXform part;
    SXform::FromAxisAngle(part, axis, angle * uinterp);
    SXform::Multiply(*presult, rot1, part);
    presult->row[3] = g_vecOrigin;
}

void NativeMatrixLookAt(const CGlobalNativeCtx *, SXform *presult, const SVec4 &posfrom, const SVec4 &posto,
                        const SVec4 &vecup)
{
    SXform::FromLookAt(*presult, posto - posfrom, vecup);
    presult->row[3] = g_vecOrigin;
}

void NativeMatrixFromEuler(const CGlobalNativeCtx *, SXform *presult, const SVec4 &eul)
{
    SXform::FromEuler(*presult, eul);
    presult->row[3] = g_vecOrigin;
}

void NativeMatrixFromPosEulerScale(const CGlobalNativeCtx *, SXform *presult, const SVec4 &pos, const SVec4 &eul,
                                   const SVec4 &vecscale)
{
    SXform::FromEuler(*presult, eul);
    presult->row[0] = presult->row[0] * vecscale.x;
    presult->row[1] = presult->row[1] * vecscale.y;
    presult->row[2] = presult->row[2] * vecscale.z;
    presult->row[3] = {pos.x, pos.y, pos.z, 1.0f};
}

void NativeMatrixRotationPart(const CGlobalNativeCtx *, SXform *presult, const SXform &mat)
{
    SXform rot = RotationOf(mat);
    if (!SXform::FIsOrthonormal(rot, kgOrthonormalTolerance))
        SXform::FromLookAt(rot, mat.row[0], mat.row[1]);
    rot.row[3] = g_vecOrigin;
    *presult = rot;
}

void NativeMatrixAxisAngle(const CGlobalNativeCtx *, SXform *presult, const SVec4 &normal, float rad)
{
    // A non-unit axis is reported without aborting and used as given.
    if (!(std::fabs(LengthSq(normal) - 1.0f) < kgUnitAxisTolerance))
        RaiseScriptError(kScriptErrorWarning);
    const float x = normal.x, y = normal.y, z = normal.z;
    const float s = std::sin(rad), c = std::cos(rad), t = 1.0f - c;
    presult->row[0] = {x * x * t + c, x * y * t + z * s, x * z * t - y * s, 0.0f};
    presult->row[1] = {x * y * t - z * s, y * y * t + c, y * z * t + x * s, 0.0f};
    presult->row[2] = {x * z * t + y * s, y * z * t - x * s, z * z * t + c, 0.0f};
    presult->row[3] = g_vecOrigin;
}

void NativeMatrixTiltUpright(const CGlobalNativeCtx *, SXform *presult, const SXform &mat)
{
    SXform::SplitTilt(mat, nullptr, presult);
}

void NativeClosestOnLine(const CGlobalNativeCtx *, SVec4 *presult, const SVec4 &pos, const SVec4 &posline0,
                         const SVec4 &posline1)
{
    *presult = ClosestOnLine(pos, posline0, posline1, false);
}

void NativeClosestOnSegment(const CGlobalNativeCtx *, SVec4 *presult, const SVec4 &pos, const SVec4 &posline0,
                            const SVec4 &posline1)
{
    *presult = ClosestOnLine(pos, posline0, posline1, true);
}

void NativeEvalHermitePoint(const CGlobalNativeCtx *, SVec4 *presult, float dtseg, float tseg, float svt,
                            const SVec4 &pos0, const SVec4 &v0, const SVec4 &pos1, const SVec4 &v1)
{
    EvalCubicHermite(dtseg, tseg, svt, &pos0, &v0, &pos1, &v1, presult, nullptr, nullptr);
}

void NativeMatrixTranslation(const CGlobalNativeCtx *, SVec4 *presult, const SXform &mat)
{
    *presult = mat.row[3];
}

void NativePointSmooth(const CGlobalNativeCtx *, SVec4 *presult, const SVec4 &poscur, const SVec4 &postarget,
                       float dt, const SApproachParams &smp)
{
    MovePointApproach(*presult, poscur, postarget, dt, smp, nullptr);
}

void NativeCatmullRomPoint(const CGlobalNativeCtx *, SVec4 *presult, const SListView<SVec4> *plpos, int32_t ipos,
                           float u)
{
    CatmullRomSegment(*presult, plpos->m_c, plpos->m_a, ipos, u);
}

void NativeSpringVec(const CGlobalNativeCtx *, SVec4 *presult, float gomega, float gzeta, float dt,
                     const SVec4 &vec, const SVec4 &dvec, const SVec4 &vectarget, const SVec4 &dvectarget)
{
    SVec4 dvecOut;
    StepSpringVec(SSpringParams{gomega, gzeta}, dt, vec, dvec, vectarget, dvectarget, *presult, dvecOut);
}

void NativePointSmoothAccel(const CGlobalNativeCtx *, SVec4 *presult, const SVec4 &poscur, const SVec4 &vcur,
                            const SVec4 &postarget, float dt, const SApproachParams &smpa)
{
    MovePointApproachDamped(*presult, poscur, vcur, postarget, dt, smpa, nullptr);
}

void NativeMatrixConvert(const CGlobalNativeCtx *, SXform *presult, CXo *pxofrom, CXo *pxoto, const SXform &mat)
{
    SXform out;
    CXo::TransformMatrixBetween(out, pxofrom, pxoto, mat);
    for (int i = 0; i < 4; ++i)
        out.row[i].w = i == 3 ? 1.0f : 0.0f;
    *presult = out;
}

CSpliceStruct *NativeMatrixToAxisAngle(const CGlobalNativeCtx *, const SXform &mat)
{
    float rad = 0.0f;
    SVec4 normal;
    SXform::ToAxisAngle(mat, rad, normal);
    const void *const apvField[] = {&rad, &normal};
    return PStructOfLayout(kHashLayoutRotateRad, apvField);
}

CSpliceStruct *NativeClosestBetweenSegments(const CGlobalNativeCtx *, const SVec4 &pos0a, const SVec4 &pos0b,
                                            const SVec4 &pos1a, const SVec4 &pos1b)
{
    return PClosestSegments(pos0a, pos0b, pos1a, pos1b, false);
}

CSpliceStruct *NativeClosestBetweenSegmentsXy(const CGlobalNativeCtx *, const SVec4 &pos0a, const SVec4 &pos0b,
                                              const SVec4 &pos1a, const SVec4 &pos1b)
{
    return PClosestSegments(pos0a, pos0b, pos1a, pos1b, true);
}

CSpliceStruct *NativeTrajectoryClosest(const CGlobalNativeCtx *, const SVec4 &pos, const SVec4 &postraj,
                                       const SVec4 &vtraj, const SVec4 &accel)
{
    SVec4 posClosest, vecTime, vecDist;
    ClosestPointBallisticPath(pos, postraj, vtraj, accel, &posClosest, &vecTime, &vecDist);
    const void *const apvField[] = {&posClosest, &vecDist.x, &vecTime.x};
    return PStructOfLayout(kHashLayoutPosTraj, apvField);
}

void NativePointConvert(const CGlobalNativeCtx *, SVec4 *presult, CXo *pxofrom, CXo *pxoto, const SVec4 &pos)
{
    *presult = CXo::TransformPosBetween(pxofrom, pxoto, pos);
}
