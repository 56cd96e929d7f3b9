#include "ne/anim/animset.h"
#include "ne/anim/modelskeleton.h"
#include "ne/core/arena.h"
#include "ne/core/heap.h"
#include "ne/math/quat.h"
#include "ne/nav/pathobstacle.h"
#include "ne/object/jointthunk.h"
#include "ne/object/so.h"
#include "ne/object/sodata.h"
#include "ne/render/globset.h"

#include <cstring>

namespace {

// Bone b under the root matrix: each row mapped by the root's rotation rows, the root's
// translation added to the fourth.
void BoneUnderRoot(SXform &out, const SXform &bone, const SXform &root)
{
    SXform::MultiplyAffine(out, bone, root);
}

} // namespace

const CModelSkeleton *CSo::PSkeleton() const
{
    const SSoData *pdata = PModelData();
    return pdata ? pdata->m_pskeleton : nullptr;
}

void CSo::AllocBoneBuffers(CArena *parena)
{
    const CModelSkeleton *pskel = PSkeleton();
    const int cBone = pskel ? pskel->m_cBone : 0;
    SBoneBuffer &cur = m_aboneBuffer[m_iBoneBuffer];
    SBoneBuffer &other = m_aboneBuffer[m_iBoneBuffer ^ 1];
    m_fBonesInArena = parena != nullptr;
    auto pxformAlloc = [parena](uint64_t cb) {
        return static_cast<SXform *>(parena ? parena->PvAlloc(cb, alignof(SXform))
                                            : PvAllocAligned(cb, alignof(SXform)));
    };
    if (cBone > 0) {
        const uint64_t cb = uint64_t((cBone + 3) & ~3) * sizeof(SXform);
        cur.m_axform = pxformAlloc(cb);
        other.m_axform = pxformAlloc(cb);
        cur.m_cBone = other.m_cBone = cBone;
    }
    cur.m_serial = m_serialCache;
    cur.m_dt = 0;
    if (cBone <= 0)
        return;
    std::memcpy(static_cast<void *>(cur.m_axform), pskel->m_axformRest, sizeof(SXform) * size_t(cBone));
    std::memcpy(static_cast<void *>(other.m_axform), pskel->m_axformRest, sizeof(SXform) * size_t(cBone));
    m_cPalette = cBone + 1;
    m_pxformPalette = pxformAlloc(sizeof(SXform) * uint64_t(cBone + 1));
    m_pxformPalette[0] = m_xformRoot;
    for (int i = 0; i < cBone; ++i)
        BoneUnderRoot(m_pxformPalette[i + 1], pskel->m_axformRest[i], m_xformRoot);
}

void CSo::FreeBoneBuffers()
{
    // Arena blocks stay where they are: the arena's owner takes them back all at once.
    if (m_pxformPalette != &m_xformRoot && !m_fBonesInArena)
        MemFree(m_pxformPalette);
    m_pxformPalette = &m_xformRoot;
    m_cPalette = 1;
    for (SBoneBuffer &buf : m_aboneBuffer) {
        if (!m_fBonesInArena)
            MemFree(buf.m_axform);
        buf = SBoneBuffer{};
    }
    m_fBonesInArena = false;
}

void CSo::RebuildPalette()
{
    if (m_paletteSerial == m_serialCache || (m_soFlags & kfSoPaletteFrozen))
        return;
    m_paletteSerial = m_serialCache;
    if (m_cPalette <= 1)
        return;
    const SBoneBuffer &cur = BoneBufferCurrent();
    m_pxformPalette[0] = m_xformRoot;
    const int cBone = m_cPalette - 1 < cur.m_cBone ? m_cPalette - 1 : cur.m_cBone;
    for (int i = 0; i < cBone; ++i)
        BoneUnderRoot(m_pxformPalette[i + 1], cur.m_axform[i], m_xformRoot);
}

int CSo::GetBoneIndex(uint64_t hashBone, int mode) const
{
    const CModelSkeleton *pskel = PSkeleton();
    return pskel ? pskel->GetBoneIndex(hashBone, mode) : -1;
}

int CSo::GetBoneIndex(uint64_t hashBone) const
{
    return GetBoneIndex(hashBone, CModelSkeleton::kmodeWarn);
}

int CSo::GetBoneParent(int iBone) const
{
    const CModelSkeleton *pskel = PSkeleton();
    return pskel ? pskel->GetBoneParent(iBone) : -1;
}

int CSo::GetBoneCount() const
{
    const CModelSkeleton *pskel = PSkeleton();
    return pskel ? pskel->m_cBone : 0;
}

int CSo::GetReferenceBone() const
{
    const CModelSkeleton *pskel = PSkeleton();
    return pskel ? pskel->m_iBoneReference : -1;
}

uint64_t CSo::GetJointName(int iBone) const
{
    const CModelSkeleton *pskel = PSkeleton();
    return pskel ? pskel->GetBoneName(iBone) : ~0ull;
}

CJointThunk *CSo::PFindJoint(uint64_t hashName, int mode)
{
    const int iBone = GetBoneIndex(hashName, mode);
    return iBone < 0 ? nullptr : new CJointThunk(this, hashName, iBone);
}

uint64_t CSo::GetRenderJoint() const
{
    return m_pModelInstance ? GetJointName(m_pModelInstance->m_iRenderJoint) : ~0ull;
}

void CSo::SetRenderJoint(uint64_t hashName)
{
    if (m_pModelInstance)
        m_pModelInstance->m_iRenderJoint = int16_t(GetBoneIndex(hashName, CModelSkeleton::kmodeWarn));
}

void CSo::GetBoneMatLocal(SXform &out, int iBone) const
{
    const SBoneBuffer &cur = BoneBufferCurrent();
    if (iBone < 0 || iBone >= cur.m_cBone || !cur.m_axform) {
        GetMatLocal(out);
        return;
    }
    out = cur.m_axform[iBone];
}

void CSo::GetParentJointMatWorld(SXform &out, int iBone) const
{
    if (iBone < 0) {
        out = ParentFrame();
        return;
    }
    out = PaletteEntry(GetBoneParent(iBone));
}

void CSo::SetLinearVelocity(const SVec4 &vel)
{
    CXoSolve::SetLinearVelocity(vel);
    m_physRoot.Wake();
    if (m_physSet.FOwnsRecord(this))
        m_physSet.m_precord->Wake();
}

void CSo::SetAngularVelocity(const SVec4 &vel)
{
    CXoSolve::SetAngularVelocity(vel);
    m_physRoot.Wake();
    if (m_physSet.FOwnsRecord(this))
        m_physSet.m_precord->Wake();
}

void CSo::MoveUpdate()
{
    // Only a free, moving body falls.
    const bool fFalls = !m_pParent && m_physSet.MotionState() == kphysstateMoving;
    IntegrateMotion(fFalls ? m_physSet.m_gravity : g_vecZero, g_vecZero);
}

int CSo::SolveStaged()
{
    // Mode 4 animates before the transform, every other mode after it.
    constexpr int8_t kmodeAnimateFirst = 4;
    const bool fAnimateFirst = m_solver.m_listk == kmodeAnimateFirst;
    if (m_solveStage == 255) {
        m_solveStage = 0;
        m_physSet.SavePreviousMatrices();
        if (m_physSet.FOwnsRecord(this)) {
            m_physSet.m_precord->m_vel = GetVelCenterWorld();
            m_physSet.m_precord->m_angvel = GetAngVelWorld();
        }
    }
    if (m_solveStage == 0) {
        if (m_pAnimSet && fAnimateFirst) {
            const int res = m_pAnimSet->Step();
            if (res != kanimstepDone)
                return res;
        }
        m_solveStage = 1;
    }
    if (m_solveStage == 1) {
        const int32_t state = m_physSet.MotionState();
        if (!m_pParent && (state == kphysstateKinematic || state == kphysstateMoving))
            StepMotion();
        // After the transform the animation still moves the bones: the palette waits for it.
        if (!fAnimateFirst)
            m_soFlags |= kfSoPaletteFrozen;
        CacheWorldMatrix();
        m_soFlags &= uint8_t(~kfSoPaletteFrozen);
        UpdateAfterSolve();
        m_solveStage = 2;
    }
    if (m_solveStage == 2) {
        if (m_pAnimSet && !fAnimateFirst) {
            const int res = m_pAnimSet->Step();
            if (res != kanimstepDone)
                return res;
        }
        m_solveStage = 3;
    }
    m_solveStage = 255;
    RebuildPalette();
    m_physSet.Reregister();
    if (m_pModelInstance)
        m_pModelInstance->OnTransformChanged();
    if (m_pPathObstacle)
        m_pPathObstacle->ReleaseCells();
    m_solver.CountdownStep();
    return 2;
}

void CSo::RefreshSplitPosition()
{
    const CSo *psoParent =
        FIsSo(m_pParent) && m_fFollowParent ? static_cast<const CSo *>(m_pParent) : nullptr;
    if (!psoParent) {
        m_posBase = WithW(m_pos, 0);
        m_posOffset = g_vecZero;
        return;
    }
    m_posBase = psoParent->m_posBase;
    SVec4 p = WithW(m_pos, 1);
    // A bone the parent's skeleton lacks is its root, as the palette has it.
    const SBoneBuffer &buf = psoParent->BoneBufferCurrent();
    if (m_iParentBone >= 0 && m_iParentBone < buf.m_cBone && buf.m_axform)
        p = SXform::TransformPoint(p, buf.m_axform[m_iParentBone]);
    const SXform &root = psoParent->m_xformRoot;
    m_posOffset =
        WithW(root.row[0] * p.x + root.row[1] * p.y + root.row[2] * p.z + psoParent->m_posOffset, 0);
}

SVec4 CSo::GetOffsetWorld(const SQuat &rot) const
{
    if (m_posCenterLocal.x == 0 && m_posCenterLocal.y == 0 && m_posCenterLocal.z == 0)
        return g_vecZero;
    const SVec4 l = WithW(GetPosWorld() - GetPosCenterLocalWorld(), 0);
    return QuatRotate(rot, l) - l;
}
