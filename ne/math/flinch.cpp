#include "ne/math/flinch.h"

#include <cmath>

namespace {

template <int N> void ClearWeights(CFixedAry<float, N> *pweights)
{
    for (float &w : pweights->a)
        w = 0.0f;
    pweights->count = N;
}

// The weight slot of a parameter slot, or null when its index lies beyond the weights.
template <int N>
float *PWeightOf(const CFixedAry<int, kcFlinchParam> &aiParam, int iSlot, CFixedAry<float, N> *pweights)
{
    const int i = aiParam.a[iSlot];
    return i >= 0 && i < N ? &pweights->a[i] : nullptr;
}

template <int N>
void Write(const CFixedAry<int, kcFlinchParam> &aiParam, int iSlot, float w, CFixedAry<float, N> *pweights)
{
    if (float *pw = PWeightOf(aiParam, iSlot, pweights))
        *pw = w;
}

} // namespace

void FlinchMainWeights(const SVec4 &d, const CFixedAry<int, kcFlinchParam> &aiParam,
                       CFixedAry<float, kcFlinchMainWeight> *pweights)
{
    ClearWeights(pweights);
    Write(aiParam, d.x > 0.0f ? 2 : 1, std::fabs(d.x), pweights);
    Write(aiParam, d.y > 0.0f ? 6 : 5, std::fabs(d.y), pweights);
    Write(aiParam, d.z > 0.0f ? 4 : 3, std::fabs(d.z), pweights);
    if (float *pw = PWeightOf(aiParam, 0, pweights))
        *pw += 1.0f - (std::fabs(d.x) + std::fabs(d.y) + std::fabs(d.z));
    CFixedAryView<float, kcFlinchMainWeight>(*pweights).NormalizeSum();
}

void FlinchSideWeights(const SVec4 &d, bool fMirrored, const CFixedAry<int, kcFlinchParam> &aiParam,
                       CFixedAry<float, kcFlinchSideWeight> *pweights)
{
    ClearWeights(pweights);
    float side = 0.0f;
    if (fMirrored && d.y > 0.0f)
        side = d.y;
    else if (!fMirrored && d.y < 0.0f)
        side = -d.y;
    // The rest is 1 less what the side slot now holds; a side slot beyond the weights holds 0.
    float *pwSide = PWeightOf(aiParam, 7, pweights);
    if (pwSide)
        *pwSide = side;
    const float rest = 1.0f - (pwSide ? *pwSide : 0.0f);
    Write(aiParam, d.x > 0.0f ? 1 : 2, rest, pweights);
    CFixedAryView<float, kcFlinchSideWeight>(*pweights).NormalizeSum();
}
