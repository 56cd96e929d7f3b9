// Occlusion: which sounds are heard through walls. Each frame the pass decides near and far
// positions without rays and queues nine-ray probes for the others, at most 25 a frame, spread
// over the emitters round-robin; the probes' results move each position's occlusion target.

#include "ne/sound/soundocclusion.h"

#include "ne/character/hero.h"
#include "ne/core/frameclock.h"
#include "ne/phys/xp.h"
#include "ne/sound/soundemitter.h"
#include "ne/sound/soundemitterpos.h"
#include "ne/sound/soundinstance.h"
#include "ne/sound/soundmanager.h"
#include "ne/sound/soundmodes.h"
#include "ne/world/worldmgr.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSoundModeNoOcclusion = 9;
constexpr float kflNear = 150.0f;  // nearer: never occluded
constexpr float kflFar = 3500.0f;  // farther: decided without rays
constexpr float kflProbeSpread = 25.0f;
constexpr float kflProbeDistanceBudget = 25000.0f;
constexpr float kflThicknessShare = 0.65f;
constexpr float kflThicknessRatioMin = 0.2f;
constexpr float kuNoHit = 2.0f;

// Whether an area is an interior. The sound zones that name areas are not loaded, so every
// area is unknown, which counts as not interior.
bool FInteriorArea(uint64_t)
{
    return false;
}

float DistToListener(const CSoundEmitterPos *ppos)
{
    return Length(WithW(ppos->PosWorld() - g_soundmanager.m_posListener, 0.0f));
}

// Nine rays from the listener to a 3 x 3 grid of points 25 apart around the position, across
// the line between them.
void FillProbe(CSoundEmitterPos *ppos)
{
    const SVec4 posListener = WithW(g_soundmanager.m_posListener, 1.0f);
    const SVec4 pos = ppos->PosWorld();
    const SVec4 dir = Normalize(WithW(pos - posListener, 0.0f));
    const SVec4 side = Normalize(WithW(Cross(dir, g_vecZAxis), 0.0f), g_vecYAxis);
    const SVec4 up = WithW(Cross(side, dir), 0.0f);
    SoundEmitterQuery *pquery = ppos->m_pquery;
    pquery->m_cRay = 0;
    for (int i = -1; i <= 1; ++i) {
        for (int j = -1; j <= 1; ++j) {
            pquery->m_aposRay[2 * pquery->m_cRay] = posListener;
            pquery->m_aposRay[2 * pquery->m_cRay + 1] =
                WithW(pos + side * (kflProbeSpread * float(i)) + up * (kflProbeSpread * float(j)), 1.0f);
            ++pquery->m_cRay;
        }
    }
}

} // namespace

float OcclusionFromRays(const CSoundEmitterPos *ppos)
{
    const float d = DistToListener(ppos);
    if (d <= kflNear || d >= kflFar)
        return 0.0f;
    const SoundEmitterQuery *pquery = ppos->m_pquery;
    const int cRay = std::clamp(pquery->m_cRay, 0, SoundEmitterQuery::kcRayMax);
    // A ray's first hit from the listener, and its last one as the first from the far end.
    SRaySegment aseg[2 * SoundEmitterQuery::kcRayMax];
    for (int i = 0; i < cRay; ++i) {
        aseg[i] = {pquery->m_aposRay[2 * i], pquery->m_aposRay[2 * i + 1]};
        aseg[cRay + i] = {pquery->m_aposRay[2 * i + 1], pquery->m_aposRay[2 * i]};
    }
    float auHit[2 * SoundEmitterQuery::kcRayMax];
    g_worldmgr.m_xp.CastRayBatch(2 * cRay, aseg, nullptr, auHit);

    const bool fInteriorListener = FInteriorArea(g_soundmanager.m_hashAreaListener);
    const bool fInteriorPos = FInteriorArea(ppos->m_hashArea);
    float occlusion = 0.0f;
    if (fInteriorListener == fInteriorPos) {
        float alen[SoundEmitterQuery::kcRayMax];
        int cHit = 0;
        for (int i = 0; i < cRay; ++i) {
            if (auHit[i] > 1.0f)
                continue;
            const float len = Length(WithW(aseg[i].posEnd - aseg[i].posStart, 0.0f));
            // Kept sorted as they come.
            float flen = len * std::max(0.0f, 1.0f - auHit[i] - std::min(auHit[cRay + i], 1.0f));
            int j = cHit++;
            for (; j > 0 && alen[j - 1] > flen; --j)
                alen[j] = alen[j - 1];
            alen[j] = flen;
        }
        float m = 0.0f;
        if (cHit > 0) {
            m = cHit % 2 ? alen[cHit / 2] : 0.5f * (alen[cHit / 2 - 1] + alen[cHit / 2]);
        }
        if (m / d > kflThicknessRatioMin)
            occlusion = kflThicknessShare * m / d;
    }
    // Across an interior's walls the materials the rays met first would decide, but the ray batch
    // does not report them: no ray counts, and the occlusion stays 0.
    return std::clamp(occlusion, 0.0f, 1.0f);
}

void CSoundManager::StartOcclusionJob()
{
    ReturnFreedProbeRecords();
    for (int i = 0; i < m_cProbe; ++i) {
        if (m_apposProbe[i])
            m_apposProbe[i]->m_iProbeQueue = -1;
        m_apposProbe[i] = nullptr;
    }
    m_cProbe = 0;
    m_distProbeSum = 0.0f;
    if (CSoundModeHolds(kSoundModeNoOcclusion) > 0 || g_frameclock.m_aclk[CLOCKK_Unslowed].m_dt == 0.0f)
        return;
    // The pass runs here, before anything changes emitters this frame, from where the last one
    // stopped, once round the list at most.
    CSoundEmitter *pemitterStart = m_pemitterOcclusionNext ? m_pemitterOcclusionNext : CSoundEmitter::PFirst();
    m_pemitterOcclusionNext = nullptr;
    CSoundEmitter *pemitter = pemitterStart;
    while (pemitter) {
        OcclusionPassEmitter(pemitter);
        pemitter = pemitter->m_pemitterNext ? pemitter->m_pemitterNext : CSoundEmitter::PFirst();
        if (pemitter == pemitterStart)
            break;
        if (m_cProbe >= kcProbeMax || m_distProbeSum >= kflProbeDistanceBudget) {
            m_pemitterOcclusionNext = pemitter;
            break;
        }
    }
}

void CSoundManager::OcclusionPassEmitter(CSoundEmitter *pemitter)
{
    bool fAnyActive = false, fAllOccludable = true;
    for (const CSoundInstance *pinst = pemitter->m_pinstHead; pinst; pinst = pinst->m_pinstNext) {
        fAnyActive = fAnyActive || pinst->FActive();
        fAllOccludable = fAllOccludable && pinst->m_fOccludable;
    }
    if (!pemitter->m_pinstHead || (!fAnyActive && fAllOccludable))
        return;
    for (CSoundEmitterPos *ppos = pemitter->m_pposHead; ppos; ppos = ppos->m_pposNext) {
        if (!fAllOccludable) {
            ppos->m_occlusionTarget = 0.0f;
            ppos->m_fOcclusionChanged = 1;
            continue;
        }
        if (g_pHero && ppos->m_ploOwner == g_pHero)
            continue;
        const float d = DistToListener(ppos);
        if (d < kflNear) {
            ppos->m_occlusionTarget = 0.0f;
            ppos->m_fOcclusionChanged = 1;
        } else if (d > kflFar) {
            // Beyond the rays: through an interior's walls, or else through its portals, which
            // without an ambient sound manager to trace them count as closed.
            ppos->m_occlusionTarget = 1.0f;
            ppos->m_fOcclusionChanged = 1;
        } else if (ppos->m_fProbeWanted && m_cProbe < kcProbeMax && ppos->m_iProbeQueue < 0) {
            FillProbe(ppos);
            ppos->m_fProbeWanted = 0;
            ppos->m_iProbeQueue = m_cProbe;
            m_apposProbe[m_cProbe++] = ppos;
            m_distProbeSum += d;
        }
    }
}

void CSoundManager::FinishOcclusionJob()
{
    // The pass ran as it was started; where it stopped is kept for the next one.
}

void CSoundManager::IssueProbes()
{
    for (int i = 0; i < m_cProbe; ++i) {
        CSoundEmitterPos *ppos = m_apposProbe[i];
        if (!ppos || !ppos->m_pquery || ppos->m_pquery->m_cRay == 0)
            continue;
        ppos->m_fProbeWanted = 0;
        ppos->OnProbeDone();
    }
}
