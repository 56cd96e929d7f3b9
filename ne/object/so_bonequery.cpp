#include "ne/anim/animset.h"
#include "ne/anim/modelskeleton.h"
#include "ne/file/texman.h"
#include "ne/object/so.h"
#include "ne/render/globset.h"

#include <cmath>

namespace {

constexpr float kdtBufferMin = 0.0001f;

bool FBufferRatesValid(const SBoneBuffer &cur, const SBoneBuffer &prev)
{
    return prev.m_serial != -1 && cur.m_dt >= kdtBufferMin && cur.m_axform && prev.m_axform;
}

} // namespace

void CSo::GetVelMatBone(SXform &out, int iBone) const
{
    CXoSolve::GetVelMatBone(out, iBone);
    const SBoneBuffer &cur = BoneBufferCurrent();
    const SBoneBuffer &prev = BoneBufferPrevious();
    if (iBone < 0 || iBone >= cur.m_cBone || !FBufferRatesValid(cur, prev))
        return; // a bone whose animation rate is unknown moves rigidly with the object
    // W = B R, so dW = dB R + B R V: as acting on world points, W^-1 dB R + V.
    SXform dB;
    const float rdt = 1.0f / cur.m_dt;
    for (int i = 0; i < 4; ++i)
        dB.row[i] = (cur.m_axform[iBone].row[i] - prev.m_axform[iBone].row[i]) * rdt;
    SXform world, worldInv, product, local;
    SXform::MultiplyAffine(world, cur.m_axform[iBone], m_xformRoot);
    SXform::Inverse(worldInv, world);
    SXform::Multiply(product, worldInv, dB);
    SXform::Multiply(local, product, m_xformRoot);
    for (int i = 0; i < 4; ++i)
        out.row[i] += local.row[i];
}

void CSo::GetBoneMatWorldPredicted(SXform &out, float dt, int iBone) const
{
    GetMatWorldPredicted(out, dt);
    const SBoneBuffer &cur = BoneBufferCurrent();
    if (iBone < 0 || iBone >= cur.m_cBone || !cur.m_axform)
        return;
    SXform bone = cur.m_axform[iBone];
    const SBoneBuffer &prev = BoneBufferPrevious();
    if (FBufferRatesValid(cur, prev) && dt != 0) {
        const float m = dt / cur.m_dt;
        const SXform &bonePrev = prev.m_axform[iBone];
        for (int i = 0; i < 3; ++i) {
            const SVec4 row = bone.row[i] + (bone.row[i] - bonePrev.row[i]) * m;
            const float len = std::sqrt(Dot3(row, row));
            if (len > 0)
                bone.row[i] = WithW(row * (std::sqrt(Dot3(bone.row[i], bone.row[i])) / len), 0);
        }
        bone.row[3] = WithW(bone.row[3] + (bone.row[3] - bonePrev.row[3]) * m, 1);
    }
    SXform product;
    SXform::MultiplyAffine(product, bone, out);
    out = product;
}

bool CSo::NextJoint(SJointCursor &cursor) const
{
    const CModelSkeleton *pskel = PSkeleton();
    if (!m_pAnimSet || !pskel)
        return false;
    for (int iBone = cursor.m_iBone + 1; iBone < pskel->m_cBone; ++iBone) {
        const uint64_t hash = pskel->GetBoneName(iBone);
        if (hash == ~0ull)
            continue;
        cursor.m_iBone = iBone;
        cursor.m_hash = hash;
        cursor.m_iBoneParent = pskel->GetBoneParent(iBone);
        cursor.m_hashParent = pskel->GetBoneName(cursor.m_iBoneParent);
        return true;
    }
    return false;
}

bool CSo::FindJoint(uint64_t hashBone, SJointCursor &cursor) const
{
    const int iBone = GetBoneIndex(hashBone, CModelSkeleton::kmodeWarn);
    if (iBone < 0 || !m_pAnimSet)
        return false;
    cursor.m_iBone = iBone - 1;
    return NextJoint(cursor);
}

void CSo::MatchObject(const CXo *pxoOther)
{
    SnapToObject(pxoOther);
    if (FAdded())
        return;
    // Out of the simulation nothing solves it: bring it and its solid descendants up to date now.
    WalkSoTree(this, [](CSo *pso) {
        pso->GetMatWorld(pso->m_xformRoot);
        pso->m_serialCache = ++g_serialSolve;
        pso->m_xformPrev = pso->m_xformRoot;
        pso->RebuildPalette();
        // Streaming measures its instance where the object now stands.
        if (pso->m_pModelInstance && pso->m_pModelInstance->m_iQueue >= 0)
            g_texman.SetInstanceTransform(pso->m_pModelInstance);
    });
}
