#include "ne/math/quat.h"
#include "ne/object/so.h"
#include "ne/object/xodata.h"
#include "ne/world/worldmgr.h"

#include <cmath>

namespace {

bool FPositiveScale(const SVec4 &scale)
{
    // NaN fails every comparison, so it is refused with the rest.
    return scale.x > 0 && scale.y > 0 && scale.z > 0 && std::isfinite(scale.x) && std::isfinite(scale.y) &&
           std::isfinite(scale.z);
}

// Rotation rows without their scale.
SXform OrthonormalRotation(const SXform &mat)
{
    SXform rot;
    SXform::Decompose(mat, nullptr, &rot, nullptr);
    rot.row[3] = g_vecOrigin;
    return rot;
}

SVec4 ScaleOf(const SXform &mat)
{
    return SVec4{std::sqrt(Dot3(mat.row[0], mat.row[0])), std::sqrt(Dot3(mat.row[1], mat.row[1])),
                 std::sqrt(Dot3(mat.row[2], mat.row[2])), 1};
}

} // namespace

void CXo::GetMatLocal(SXform &out) const
{
    SXform::FromQuat(out, m_rot);
    out.row[0] *= m_scale.x;
    out.row[1] *= m_scale.y;
    out.row[2] *= m_scale.z;
    out.row[3] = WithW(m_pos, 1);
}

const SXform &CXo::ParentFrame() const
{
    if (!m_pParent || !m_fFollowParent)
        return g_xformIdentity;
    if (const CXoSolve *pxosolve = PXoSolve(m_pParent))
        return pxosolve->PaletteEntry(m_iParentBone);
    return g_xformIdentity;
}

SXform &CXo::GetMatWorld(SXform &out) const
{
    SXform local;
    GetMatLocal(local);
    if (!m_pParent || !m_fFollowParent) {
        out = local;
        return out;
    }
    return SXform::MultiplyAffine(out, local, ParentFrame());
}

SXform &CXo::GetMatWorldCached(SXform &out) const
{
    if (const CXoSolve *pxosolve = PXoSolve(this)) {
        out = pxosolve->m_xformRoot;
        return out;
    }
    return GetMatWorld(out);
}

SXform &CXo::GetMatWorldByChain(SXform &out) const
{
    GetMatLocal(out);
    const CXo *pxo = this;
    while (pxo->m_pParent && pxo->m_fFollowParent) {
        const CXo *pxoParent = PXo(pxo->m_pParent);
        if (!pxoParent)
            break;
        // The bone the child hangs from (relative to the parent), then the parent's own place.
        SXform product;
        if (pxo->m_iParentBone >= 0 && FIsSo(pxoParent)) {
            SXform bone;
            static_cast<const CSo *>(pxoParent)->GetBoneMatLocal(bone, pxo->m_iParentBone);
            SXform::MultiplyAffine(product, out, bone);
            out = product;
        }
        SXform local;
        pxoParent->GetMatLocal(local);
        SXform::MultiplyAffine(product, out, local);
        out = product;
        pxo = pxoParent;
    }
    return out;
}

SXform &CXo::GetBoneMatWorld(SXform &out, int iBone) const
{
    SXform mat;
    if (const CXoSolve *pxosolve = PXoSolve(this))
        mat = pxosolve->PaletteEntry(iBone);
    else
        GetMatWorld(mat);
    SXform::Orthonormalize(out, mat);
    return out;
}

SVec4 CXo::GetPosWorld() const
{
    const SVec4 pos = WithW(m_pos, 1);
    if (!m_pParent || !m_fFollowParent)
        return pos;
    return SXform::TransformPoint(pos, ParentFrame());
}

SVec4 CXo::TransformPosToWorld(const SVec4 &pos) const
{
    SXform mat;
    return SXform::TransformPoint(WithW(pos, 1), GetMatWorldCached(mat));
}

void CXo::GetVelMatBone(SXform &out, int iBone) const
{
    (void)iBone;
    if (m_pParent && m_fFollowParent) {
        if (const CXo *pxoParent = PXo(m_pParent)) {
            pxoParent->GetVelMatBone(out, m_iParentBone);
            return;
        }
    }
    out = SXform{};
}

SVec4 CXo::GetVelCenterWorld() const
{
    // Solid objects move at their centre of mass, other objects at their position.
    const SVec4 center = FIsSo(this) ? static_cast<const CSo *>(this)->GetCenterOfMassWorld() : GetPosWorld();
    SXform velmat;
    GetVelMatBone(velmat, -1);
    return WithW(SXform::TransformPoint(center, velmat), 0);
}

SVec4 CXo::GetAngVelWorld() const
{
    // Velocity matrices act on world points: their rotation part is the skew-symmetric rate of
    // rotation, whose axial vector this reads.
    return GetBoneAngVelWorld(-1);
}

void CXo::GetMatWorldPredicted(SXform &out, float dt) const
{
    GetMatWorldCached(out);
    if (dt == 0)
        return;
    const SVec4 vel = GetVelCenterWorld();
    const SVec4 angvel = GetAngVelWorld();
    const SVec4 absmax = VecMax(VecAbs(vel), VecAbs(angvel));
    if (absmax.x < g_flNearlyZero && absmax.y < g_flNearlyZero && absmax.z < g_flNearlyZero)
        return;
    SXform rot;
    SXform::FromRotationVector(rot, WithW(angvel * dt, 0));
    for (int i = 0; i < 3; ++i)
        out.row[i] = SXform::TransformDir(out.row[i], rot);
    out.row[3] += WithW(vel * dt, 0);
}

SVec4 CXo::TransformPosBetween(const CXo *pxoFrom, const CXo *pxoTo, const SVec4 &pos)
{
    SVec4 out = WithW(pos, 1);
    SXform mat;
    if (pxoFrom)
        out = SXform::TransformPoint(out, pxoFrom->GetMatWorldCached(mat));
    if (pxoTo) {
        SXform inv;
        out = SXform::TransformPoint(out, SXform::Inverse(inv, pxoTo->GetMatWorldCached(mat)));
    }
    return out;
}

SVec4 CXo::TransformDirBetween(const CXo *pxoFrom, const CXo *pxoTo, const SVec4 &dir)
{
    SVec4 out = WithW(dir, 0);
    SXform mat;
    if (pxoFrom) {
        pxoFrom->GetMatWorldCached(mat);
        mat.row[3] = g_vecOrigin;
        out = SXform::TransformDir(out, mat);
    }
    if (pxoTo) {
        pxoTo->GetMatWorldCached(mat);
        mat.row[3] = g_vecOrigin;
        SXform inv;
        out = SXform::TransformDir(out, SXform::Inverse(inv, mat));
    }
    return out;
}

void CXo::ComposeMatrices(SXform &out, const SXform *pmatA, const SXform *pmatB, const SXform &mat)
{
    SXform cur = mat;
    if (pmatA) {
        SXform product;
        SXform::MultiplyAffine(product, cur, *pmatA);
        cur = product;
    }
    if (pmatB) {
        SXform inv, product;
        SXform::MultiplyAffine(product, cur, SXform::Inverse(inv, *pmatB));
        cur = product;
    }
    out = cur;
}

void CXo::OnTransformChanged()
{
    if (FAdded())
        CacheWorldMatrix();
}

void CXo::SetPosLocal(const SVec4 &pos)
{
    m_pos = WithW(pos, 0);
    OnTransformChanged();
}

void CXo::SetPosRotLocal(const SVec4 &pos, const SQuat &rot)
{
    m_pos = WithW(pos, 0);
    m_rot = rot;
    OnTransformChanged();
}

bool CXo::SetScale(const SVec4 &scale)
{
    if (!FPositiveScale(scale))
        return false;
    m_scale = WithW(scale, 1);
    OnTransformChanged();
    return true;
}

void CXo::SetPosWorld(const SVec4 &pos)
{
    const SXform &frame = ParentFrame();
    SXform inv;
    SXform::Inverse(inv, frame);
    m_pos += WithW(SXform::TransformDir(WithW(pos - GetPosWorld(), 0), inv), 0);
    OnTransformChanged();
}

void CXo::SetRotWorld(const SXform &mat)
{
    SXform inv, rel;
    SXform::MultiplyAffine(rel, mat, SXform::Inverse(inv, ParentFrame()));
    QuatFromMatrix(m_rot, OrthonormalRotation(rel));
    OnTransformChanged();
}

void CXo::SetWorldMatrix(const SXform &mat)
{
    SXform inv, rel;
    SXform::MultiplyAffine(rel, mat, SXform::Inverse(inv, ParentFrame()));
    QuatFromMatrix(m_rot, OrthonormalRotation(rel));
    m_pos = WithW(rel.row[3], 0);
    OnTransformChanged();
}

void CXo::SetRotationWorld(const SQuat &rot)
{
    if (!m_pParent) {
        m_rot = rot;
        OnTransformChanged();
        return;
    }
    SXform mat;
    SXform::FromQuat(mat, rot);
    SetRotWorld(mat);
}

void CXo::SetWorldTransform(const SVec4 &pos, const SXform &mat)
{
    SetPosWorld(pos);
    SetRotWorld(mat);
    if (FAdded())
        MarkSolvedThisFrame();
}

void CXo::AttachTo(CLo *ploParent, int iBone, uint32_t grf)
{
    if (ploParent == m_pParent && iBone == m_iParentBone &&
        !(grf & (kfAttachReset | kfAttachResetToDefinition)))
        return;
    if (ploParent && ploParent->FDestroying())
        return;
    CLo *ploAfter = ploParent == m_pParent ? m_linkSibling.m_ploPrev : nullptr;
    if (ploParent && ploParent != m_pParent) {
        CSo *pso = FIsSo(ploParent) ? static_cast<CSo *>(ploParent) : nullptr;
        ploAfter = pso ? pso->m_lolistChild.m_ploLast : nullptr;
    } else if (!ploParent && ploParent != m_pParent) {
        ploAfter = g_worldmgr.m_lolistRoot.m_ploLast;
    }
    AttachDo(ploParent, iBone, grf, ploAfter);
}

void CXo::AttachToBone(CLo *ploParent, uint64_t hashBone, uint32_t grf)
{
    int iBone = -1;
    if (ploParent && hashBone != ~0ull && FIsSo(ploParent))
        iBone = static_cast<const CSo *>(ploParent)->GetBoneIndex(hashBone);
    AttachTo(ploParent, iBone, grf);
}

void CXo::SetParentBone(uint64_t hashBone)
{
    if (!m_pParent || m_pParent->FDestroying())
        return;
    int iBone = -1;
    if (hashBone != ~0ull && FIsSo(m_pParent))
        iBone = static_cast<const CSo *>(m_pParent)->GetBoneIndex(hashBone);
    AttachTo(m_pParent, iBone, kfAttachReset);
}

void CXo::Reparent(CLo *ploParent, uint32_t grf, CLo *ploAfter)
{
    // A new parent takes its child at its skeleton's reference bone.
    const int iBone = FIsSo(ploParent) ? static_cast<const CSo *>(ploParent)->GetReferenceBone() : -1;
    if (ploParent && ploParent->FDestroying())
        return;
    if (ploParent != m_pParent || iBone != m_iParentBone || ploAfter != m_linkSibling.m_ploPrev ||
        (grf & (kfAttachReset | kfAttachResetToDefinition)))
        AttachDo(ploParent, iBone, grf, ploAfter);
}

void CXo::AttachDo(CLo *ploParent, int iBone, uint32_t grf, CLo *ploAfter)
{
    // 1. What must survive the move, in world terms.
    SVec4 posWorld = g_vecOrigin;
    SXform rotWorld = g_xformIdentity;
    SVec4 scaleWorld = {1, 1, 1, 1};
    if (grf & (kfAttachKeepPos | kfAttachKeepRot | kfAttachKeepScale)) {
        SXform mat;
        if (FAdded())
            GetMatWorldCached(mat);
        else
            GetMatWorldByChain(mat);
        posWorld = FAdded() ? GetPosWorld() : WithW(mat.row[3], 1);
        rotWorld = OrthonormalRotation(mat);
        scaleWorld = ScaleOf(mat);
    }
    // 2. Velocities.
    const SVec4 vel = (grf & kfAttachKeepVel) ? GetVelCenterWorld() : g_vecZero;
    const SVec4 angvel = (grf & kfAttachKeepAngVel) ? GetAngVelWorld() : g_vecZero;

    // 3. The move itself.
    m_iParentBone = iBone;
    if (ploParent == m_pParent && ploAfter == m_linkSibling.m_ploPrev)
        OnReparented(ploParent);
    else
        CLo::Reparent(ploParent, grf, ploAfter);

    // 4. The local transform.
    if (grf & kfAttachReset) {
        m_rot = g_quatIdentity;
        m_pos = g_vecZero;
        OnTransformChanged();
    } else if (grf & kfAttachResetToDefinition) {
        if (m_pdata && FClassIdIsA(m_pdata->m_cid, kcidXoData)) {
            const SXoData *pxodata = static_cast<const SXoData *>(m_pdata);
            m_rot = pxodata->m_rot;
            m_pos = WithW(pxodata->m_pos, 0);
        }
        OnTransformChanged();
    } else if (grf & (kfAttachKeepPos | kfAttachKeepRot)) {
        SXform inv;
        SXform::Inverse(inv, ParentFrame());
        if (grf & kfAttachKeepPos)
            m_pos = WithW(SXform::TransformPoint(posWorld, inv), 0);
        if (grf & kfAttachKeepRot) {
            SXform rel;
            SXform::MultiplyAffine(rel, rotWorld, inv);
            QuatFromMatrix(m_rot, OrthonormalRotation(rel));
        }
        OnTransformChanged();
    }

    // 5. Scale relative to the new frame; a non-positive result is refused.
    if (grf & kfAttachKeepScale) {
        SXform mat;
        if (FAdded())
            GetMatWorld(mat);
        else
            GetMatWorldByChain(mat);
        const SVec4 scaleNew = ScaleOf(mat);
        const SVec4 scale = {m_scale.x * scaleWorld.x / scaleNew.x, m_scale.y * scaleWorld.y / scaleNew.y,
                             m_scale.z * scaleWorld.z / scaleNew.z, 1};
        if (FPositiveScale(scale)) {
            m_scale = scale;
            OnTransformChanged();
        }
    }

    // 6. Velocities re-applied.
    if (grf & kfAttachKeepVel)
        SetLinearVelocity(vel);
    if (grf & kfAttachKeepAngVel)
        SetAngularVelocity(angvel);
}

void CXo::InitFromDefinition(const SSpawnArgs *pargs)
{
    CLo::InitFromDefinition(pargs);
    const SPlacement *pplacement = pargs ? pargs->m_pplacement : nullptr;
    if (!pplacement)
        return;
    m_iParentBone = int16_t(pplacement->m_grfPlacement & 0xffff);
    const SVec4 scale = {pplacement->m_aScale[0], pplacement->m_aScale[1], pplacement->m_aScale[2], 1};
    if (FPositiveScale(scale))
        m_scale = scale;
    m_rot = QuatNormalize(
        SQuat{pplacement->m_aRot[0], pplacement->m_aRot[1], pplacement->m_aRot[2], pplacement->m_aRot[3]});
    m_pos = SVec4{pplacement->m_aPos[0], pplacement->m_aPos[1], pplacement->m_aPos[2], 0};
}

void CXo::Despawn()
{
    m_iParentBone = -1;
    CLo::Despawn();
}
