#include "ne/character/flinchrigs.h"

#include "ne/anim/animation.h"

namespace {

constexpr uint64_t khashNone = ~uint64_t(0);
constexpr uint32_t kcCategory = 2;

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

void SFlinchRig::SetDirectionWeights(const SFlinchRig &rig, CAnimation *panim, const SVec4 &d)
{
    CFixedAry<int, kcFlinchParam> aiParam;
    ResolveParams(rig, panim->pdata, &aiParam);
    CFixedAry<float, kcFlinchMainWeight> weights;
    FlinchMainWeights(d, aiParam, &weights);
    panim->SetParams(kcFlinchMainWeight, weights.a);
}

void SFlinchRig::SetSideWeights(const SFlinchRig &rig, CAnimation *panim, const SVec4 &d, bool fMirrored)
{
    panim->SetMirror(fMirrored);
    CFixedAry<int, kcFlinchParam> aiParam;
    ResolveParams(rig, panim->pdata, &aiParam);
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
