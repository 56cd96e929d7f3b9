#include "ne/anim/animation.h"
#include "ne/object/so.h"
#include "ne/phys/xp.h"
#include "ne/world/worldmgr.h"

#include <vector>

namespace {

// Where the camera must see the character: its hips and both sides of its head (z up).
constexpr SVec4 kaposBody[] = {
    {0.0f, 0.0f, 50.0f, 1.0f}, {0.0f, 30.0f, 150.0f, 1.0f}, {0.0f, -30.0f, 150.0f, 1.0f}};
constexpr int kcBody = 3;
constexpr float kuNoHit = 1.5f; // the batch answers 2.0 for a segment that hits nothing

} // namespace

bool SAnimCameraData::FTestClearance(const CXo *pxoCharacter, float *pfracBlocked) const
{
    if (pfracBlocked)
        *pfracBlocked = 1.0f;
    if (!pxoCharacter)
        return false;
    const int cSeg = cSample > 0 ? cSample * kcBody : 0;
    // One batch for every sight line, so the query world walks its tree once.
    std::vector<SRaySegment> aseg(static_cast<size_t>(cSeg));
    SVec4 aposBodyWorld[kcBody];
    for (int j = 0; j < kcBody; ++j)
        aposBodyWorld[j] = CXo::TransformPosBetween(pxoCharacter, nullptr, kaposBody[j]);
    for (int i = 0; i < cSample; ++i) {
        const SVec4 posSample = CXo::TransformPosBetween(pxoCharacter, nullptr, WithW(asample[i].pos, 1.0f));
        for (int j = 0; j < kcBody; ++j)
            aseg[size_t(i * kcBody + j)] = {posSample, aposBodyWorld[j]};
    }
    std::vector<float> auHit(static_cast<size_t>(cSeg), 2.0f);
    if (cSeg > 0)
        g_worldmgr.m_xp.CastRayBatch(cSeg, aseg.data(), nullptr, auHit.data());

    int cBlocked = 0;
    bool fClear = true;
    for (int i = 0; i < cSample && fClear; ++i) {
        int cBlockedHere = 0;
        for (int j = 0; j < kcBody; ++j)
            cBlockedHere += auHit[size_t(i * kcBody + j)] < kuNoHit ? 1 : 0;
        cBlocked += cBlockedHere;
        fClear = cBlockedHere < kcBody;
    }
    if (pfracBlocked)
        *pfracBlocked = float(cBlocked) / float(cSeg > 0 ? cSeg : 1);
    return fClear;
}
