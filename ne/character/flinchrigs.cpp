#include "ne/character/flinchrigs.h"

#include "ne/anim/animation.h"
#include "ne/character/step.h"
#include "ne/gadget/gadgetmgr.h"
#include "ne/object/so.h"
#include "ne/world/worldmgr.h"
#include "ne/world/worldquery.h"

namespace {

constexpr uint64_t khashNone = ~uint64_t(0);
constexpr uint32_t kcCategory = 2;
// Reference objects are the owner itself or objects below it.
constexpr uint32_t kgrfqFlinchReference = QUERYF_SelfOrDescendant;

// The animation of the rig spawned under the owner from the owner's definition table; it joins
// the reference array. Null when it cannot be spawned.
CAnimation *PSpawnRigAnimation(const SFlinchRig &rig, CXo *pxoOwner, CRefAry<CLo> *paref)
{
    CLo *plo =
        pxoOwner->PSpawnChildFromDefinition(kcidAnimationData, rig.hashAnim, pxoOwner->PDefinitionTable());
    if (!plo)
        return nullptr;
    if (paref)
        paref->Append(plo);
    // Animation definitions make animation objects.
    return static_cast<CAnimation *>(plo);
}

// The reference object of the rig, when it is a transform object.
CXo *PReferenceObject(const SFlinchRig &rig, CXo *pxoOwner)
{
    return PXo(g_worldmgr.PFindObjectByName(kgrfqFlinchReference, rig.hashRef, pxoOwner, nullptr));
}

} // namespace

void SFlinchRig::ResolveParams(const SFlinchRig &rig, const SAnimationData *pdata,
                               CFixedAry<int, kcFlinchParam> *paiParam)
{
    paiParam->count = kcFlinchParam;
    for (int i = 0; i < kcFlinchParam; ++i) {
        const int iParam =
            rig.aHashParam[i] == khashNone || !pdata ? -1 : pdata->FindParam(rig.aHashParam[i]);
        paiParam->a[i] = iParam < 0 ? 0 : iParam;
    }
}

void SFlinchRig::ApplyDirection(const SFlinchRig &rig, CXo *pxoOwner, const SVec4 &d, CRefAry<CLo> *paref)
{
    if (CAnimation *panim = PSpawnRigAnimation(rig, pxoOwner, paref))
        SetDirectionWeights(rig, panim, d);
}

void SFlinchRig::ApplySide(const SFlinchRig &rig, CXo *pxoOwner, const SVec4 &d, bool fMirrored,
                           CRefAry<CLo> *paref)
{
    if (CAnimation *panim = PSpawnRigAnimation(rig, pxoOwner, paref))
        SetSideWeights(rig, panim, d, fMirrored);
}

void SFlinchRigs::Play(const SFlinchRigs &rigs, const SVec4 &pos, const SVec4 &dir, CRefAry<CLo> *paref)
{
    CXo *pxoOwner = rigs.pOwner;
    if (!pxoOwner || Dot3(dir, dir) == 0)
        return;
    const CGadgetManager *pgadgetmgr = CStep::PGadgetManager(pxoOwner);
    const SFlinchRigSet &set = rigs.aSet[pgadgetmgr && pgadgetmgr->FAnyAbilityActive() ? 0 : 1];
    CXo *pxoRef = PReferenceObject(set.main, pxoOwner);
    if (!pxoRef)
        return;
    const SVec4 q = CXo::TransformPosBetween(pxoOwner, pxoRef, pos);
    const SVec4 d = CXo::TransformDirBetween(nullptr, pxoRef, dir);
    SFlinchRig::ApplyDirection(set.main, pxoOwner, d, paref);

    const SFlinchRig &side = q.z > 0 ? set.sideAbove : set.sideBelow;
    const bool fMirrored = q.y >= 0;
    SVec4 d2 = d;
    if (side.hashRef != set.main.hashRef) {
        CXo *pxoSideRef = PReferenceObject(side, pxoOwner);
        if (!pxoSideRef)
            return;
        d2 = CXo::TransformDirBetween(nullptr, pxoSideRef, dir);
    }
    SFlinchRig::ApplySide(side, pxoOwner, d2, fMirrored, paref);
}

void SFlinchRig::SetDirectionWeights(const SFlinchRig &rig, CAnimation *panim, const SVec4 &d)
{
    CFixedAry<int, kcFlinchParam> aiParam;
    ResolveParams(rig, panim->PData(), &aiParam);
    CFixedAry<float, kcFlinchMainWeight> weights;
    FlinchMainWeights(d, aiParam, &weights);
    panim->SetParams(kcFlinchMainWeight, weights.a);
}

void SFlinchRig::SetSideWeights(const SFlinchRig &rig, CAnimation *panim, const SVec4 &d, bool fMirrored)
{
    panim->SetMirror(fMirrored);
    CFixedAry<int, kcFlinchParam> aiParam;
    ResolveParams(rig, panim->PData(), &aiParam);
    CFixedAry<float, kcFlinchSideWeight> weights;
    FlinchSideWeights(d, fMirrored, aiParam, &weights);
    panim->SetParams(kcFlinchSideWeight, weights.a);
}

void SFlinchRigs::BeginCategory(SFlinchRigs &rigs, int32_t category)
{
    if (uint32_t(category) < kcCategory && rigs.iCategory == s_categoryNone)
        rigs.iCategory = category;
}

void SFlinchRigs::EndCategory(SFlinchRigs &rigs)
{
    rigs.iCategory = s_categoryNone;
}
