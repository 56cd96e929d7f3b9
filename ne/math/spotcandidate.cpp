#include "ne/math/spotcandidate.h"

#include <algorithm>

namespace {

// Squared lengths below this count as a degenerate segment.
constexpr float s_flSegmentMinSq = 1e-4f;

float Clamp01(float x)
{
    return std::min(std::max(x, 0.0f), 1.0f);
}

} // namespace

void SpotCandidate::ComputeFromSegment(const SVec4 &p, const SVec4 & /* q */, const SVec4 &r, const SVec4 &s,
                                       const SVec4 &dA, const SVec4 &dB, SVec4 *aOut)
{
    const float flLenSqA = LengthSq(dA);
    const float flLenSqB = LengthSq(dB);
    float t = 0.0f;
    float u = 0.0f;
    if (flLenSqA >= s_flSegmentMinSq && flLenSqB >= s_flSegmentMinSq) {
        const float flRecipA = RecipEst(flLenSqA);
        t = 0.5f * (Clamp01(Dot3(r - p, dA) * flRecipA) + Clamp01(Dot3(s - p, dA) * flRecipA));
        u = Dot3(p + dA * t - r, dB) * RecipEst(flLenSqB);
    } else if (flLenSqA >= s_flSegmentMinSq) {
        t = Dot3(r - p, dA) * RecipEst(flLenSqA);
    } else if (flLenSqB >= s_flSegmentMinSq) {
        u = Dot3(p - r, dB) * RecipEst(flLenSqB);
    }
    aOut[0] = VecSplat(t);
    aOut[1] = VecSplat(u);
}
