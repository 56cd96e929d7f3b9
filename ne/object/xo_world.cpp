#include "ne/core/frameclock.h"
#include "ne/math/quat.h"
#include "ne/object/jointthunk.h"
#include "ne/object/so.h"
#include "ne/script/splicestruct.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kDegreesPerRadian = 57.295776f;
constexpr float kRadiansPerDegree = 0.017453294f;

SXform RotationOfEuler(const SVec4 &euler)
{
    SXform mat;
    SXform::FromEuler(mat, euler);
    return mat;
}

// The axial vector of the skew-symmetric rotation rate held in a velocity matrix's rows.
SVec4 AxialOfVelMat(const SXform &velmat)
{
    return SVec4{0.5f * (velmat.row[1].z - velmat.row[2].y), 0.5f * (velmat.row[2].x - velmat.row[0].z),
                 0.5f * (velmat.row[0].y - velmat.row[1].x), 0};
}

} // namespace

SVec4 CXo::GetEulerLocal() const
{
    SVec4 euler = {0, 0, 0, 0};
    EulerFromQuat(m_rot, euler.x, euler.y, euler.z, EULERK_XYZ);
    return euler;
}

SVec4 CXo::GetEulerDegreesLocal() const
{
    return GetEulerLocal() * kDegreesPerRadian;
}

void CXo::SetLocalTransformFromFrame(const SVec4 &euler)
{
    QuatFromEuler(m_rot, euler.x, euler.y, euler.z, EULERK_XYZ);
    OnTransformChanged();
}

void CXo::SetLocalEulerDegrees(const SVec4 &euler)
{
    SetLocalTransformFromFrame(euler * kRadiansPerDegree);
}

void CXo::SetFromMatrixRecord(const SXform &mat)
{
    SXform rot = mat;
    rot.row[3] = g_vecOrigin;
    QuatFromMatrix(m_rot, rot);
    OnTransformChanged();
}

void CXo::SetLocalFromWorldMatrix(const SXform &mat)
{
    SXform inv, rel;
    SXform::MultiplyAffine(rel, mat, SXform::Inverse(inv, ParentFrame()));
    SVec4 scale;
    SXform rot;
    SXform::Decompose(rel, nullptr, &rot, &scale);
    rot.row[3] = g_vecOrigin;
    QuatFromMatrix(m_rot, rot);
    // A degenerate matrix keeps the old scale, as every scale setter does.
    if (scale.x > 0 && scale.y > 0 && scale.z > 0)
        m_scale = WithW(scale, 1);
    OnTransformChanged();
}

void CXo::SetTransformFromFrame(const SVec4 &euler)
{
    SetRotWorld(RotationOfEuler(euler));
}

void CXo::SetWorldEulerDegrees(const SVec4 &euler)
{
    SetTransformFromFrame(euler * kRadiansPerDegree);
}

void CXo::SetYaw(float yaw)
{
    SXform mat;
    SXform::FromYawPitch(mat, yaw, 0);
    SetRotWorld(mat);
}

void CXo::SetWorldRotation(const SVec4 &pos, const SQuat &rot)
{
    SXform mat;
    SXform::FromQuat(mat, rot);
    SetWorldTransform(pos, mat);
}

void CXo::SetWorldTransformFromQuat(const SVec4 &pos, const SVec4 &euler)
{
    SetWorldTransform(pos, RotationOfEuler(euler));
}

void CXo::SetWorldTransformAndNotify(const SXform &mat)
{
    SetWorldTransform(mat.row[3], mat);
}

void CXo::SetWorldFromRecord(const SVec4 &pos, const SVec4 &forward)
{
    SXform mat;
    SXform::FromLookAt(mat, forward, g_vecZAxis);
    SetWorldTransform(pos, mat);
}

void CXo::SnapToObject(const CXo *pxoOther)
{
    if (!pxoOther)
        return;
    SXform mat;
    pxoOther->GetMatWorldCached(mat);
    SXform rot;
    SXform::Orthonormalize(rot, mat);
    SetWorldTransform(pxoOther->GetPosWorld(), rot);
}

void CXo::AttachKeepWorld(const CXo *pxoOther, int iBone)
{
    const CXoSolve *pxosolve = PXoSolve(pxoOther);
    if (iBone < 0 || !pxosolve) {
        SnapToObject(pxoOther);
        return;
    }
    const SXform &entry = pxosolve->PaletteEntry(iBone);
    SXform rot;
    SXform::Orthonormalize(rot, entry);
    SetPosWorld(entry.row[3]);
    SetRotWorld(rot);
    // The bone's scale as seen from this object's parent frame.
    SXform inv, rel;
    SXform::MultiplyAffine(rel, entry, SXform::Inverse(inv, ParentFrame()));
    SVec4 scale;
    SXform::Decompose(rel, nullptr, nullptr, &scale);
    SetScale(scale);
    if (FAdded())
        MarkSolvedThisFrame();
}

void CXo::PredictTransformRaw(int32_t tick, SVec4 *ppos, SQuat *prot, SVec4 *pvel, SVec4 *pangvel) const
{
    const int32_t tickNow = g_frameclock.m_aclk[CLOCKK_Game].m_tick;
    const float dt = std::max(float(tick) / TICKS_PER_SECOND - float(tickNow) / TICKS_PER_SECOND, 0.0f);
    const SVec4 vel = GetVelCenterWorld();
    const SVec4 angvel = GetAngVelWorld();
    if (ppos)
        *ppos = GetPosWorld() + WithW(vel * dt, 0);
    if (prot) {
        SXform mat;
        GetMatWorldCached(mat);
        SXform rot;
        SXform::Orthonormalize(rot, mat);
        rot.row[3] = g_vecOrigin;
        SQuat qWorld;
        QuatFromMatrix(qWorld, rot);
        const SVec4 r = angvel * dt;
        const float len = std::sqrt(Dot3(r, r));
        const SQuat qStep = len >= g_flNearlyZero ? QuatFromAxisAngle(r * (1.0f / len), len) : g_quatIdentity;
        *prot = QuatNormalize(QuatMultiply(qStep, qWorld));
    }
    if (pvel)
        *pvel = vel;
    if (pangvel)
        *pangvel = angvel;
}

void CXo::PredictTransform(int32_t tick, SVec4 *ppos, float *pyaw, SVec4 *pvel, float *pyawRate) const
{
    SQuat rot;
    SVec4 angvel;
    PredictTransformRaw(tick, ppos, &rot, pvel, &angvel);
    if (pyaw) {
        float ax, ay, az;
        EulerFromQuat(rot, ax, ay, az, EULERK_XYZ);
        *pyaw = az;
    }
    if (pyawRate)
        *pyawRate = angvel.z;
}

CSpliceStruct *CXo::PPredictedTransformStruct(int32_t tick) const
{
    constexpr uint64_t khashLayoutPredict = 0x002C3AE551EE5E4Eull;
    SVec4 pos, vel, angvel;
    SQuat rot;
    PredictTransformRaw(tick, &pos, &rot, &vel, &angvel);
    float ax, ay, az;
    EulerFromQuat(rot, ax, ay, az, EULERK_XYZ);
    const SVec4 euler = {ax, ay, az, az};
    const float yaw = az;
    const float yawRate = angvel.z;
    const void *const apvField[] = {&pos, &euler, &vel, &angvel, &yaw, &yawRate};
    return CSpliceStruct::PNew(PSpliceStructDescFromHash(khashLayoutPredict), apvField);
}

SVec4 CXo::GetBoneAngVelWorld(int iBone) const
{
    SXform velmat;
    GetVelMatBone(velmat, iBone);
    return AxialOfVelMat(velmat);
}

SVec4 CXo::GetPosCenterLocalWorld() const
{
    if (FIsSo(this))
        return static_cast<const CSo *>(this)->GetCenterOfMassWorld();
    const CXoSolve *pxosolve = PXoSolve(this);
    return TransformPosToWorld(pxosolve ? pxosolve->m_posCenterLocal : g_vecZero);
}

SVec4 CXo::TransformPosBetweenRaw(const SXform *pmatA, const SXform *pmatB, const SVec4 &pos)
{
    SVec4 out = WithW(pos, 0);
    if (pmatA) {
        SXform rot = *pmatA;
        rot.row[3] = g_vecOrigin;
        out = SXform::TransformDir(out, rot);
    }
    if (pmatB) {
        SXform rot = *pmatB, inv;
        rot.row[3] = g_vecOrigin;
        out = SXform::TransformDir(out, SXform::Inverse(inv, rot));
    }
    return out;
}

void CXo::TransformPosByBone(const CJointThunk *pjoint, SVec4 *pvecOut, const SVec4 &pos)
{
    if (!pjoint->m_pso) {
        *pvecOut = g_vecZero;
        return;
    }
    SXform matVel;
    pjoint->m_pso->GetVelMatBone(matVel, pjoint->m_iBone);
    *pvecOut = SXform::TransformPoint(pos, matVel);
}

void CXo::TransformMatrixBetween(SXform &out, const CXo *pxoFrom, const CXo *pxoTo, const SXform &mat)
{
    SXform matFrom, matTo;
    ComposeMatrices(out, pxoFrom ? &pxoFrom->GetMatWorldCached(matFrom) : nullptr,
                    pxoTo ? &pxoTo->GetMatWorldCached(matTo) : nullptr, mat);
}
