#include "ne/phys/shockwavemgr.h"

#include "ne/core/allocstack.h"
#include "ne/core/frameclock.h"
#include "ne/core/scratchary.h"
#include "ne/damage/damagearbiter.h"
#include "ne/damage/damageinfo.h"
#include "ne/math/bounds.h"
#include "ne/math/scalar.h"
#include "ne/object/netrole.h"
#include "ne/object/so.h"
#include "ne/phys/physshape.h"
#include "ne/phys/shockwaveeffect.h"
#include "ne/phys/slotheaps.h"
#include "ne/world/worldmgr.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

namespace {

constexpr uint32_t kliveShockwave = 0xbedfad96;
constexpr float kdtickPerSecond = 1440.0f;
// The front travels: no delay up to 200 units, 0.1 s at 1000 and beyond.
constexpr SRemap kremapFrontDelay = {200.0f, 1000.0f, 0.0f, 0.1f};
constexpr float kimpulseScaleDefault = 500.0f;

int32_t TickNow()
{
    return g_frameclock.m_aclk[CLOCKK_Game].m_tick;
}

// trunc(now + seconds x 1440 + 0.5) within the int32 range.
int32_t TickAfter(int32_t tickNow, float dtSeconds)
{
    const double tick = std::trunc(double(tickNow) + double(dtSeconds) * kdtickPerSecond + 0.5);
    return int32_t(std::clamp(tick, double(INT32_MIN), double(INT32_MAX)));
}

CShockwaveEffect *PShockwaveEffect(CBasic *pbasic)
{
    return pbasic && pbasic->ClassId() == kcidShockwaveEffect ? static_cast<CShockwaveEffect *>(pbasic)
                                                              : nullptr;
}

CSo *PControllerOf(CLo *plo)
{
    return FIsSo(plo) ? static_cast<CSo *>(plo)->PAttachedController() : nullptr;
}

} // namespace

void CShockwaveManager::ApplyShockwave(CShockwaveEffect *peffect)
{
    if (!peffect)
        return;
    peffect->m_tickLastFired = TickNow();
    SShockwaveParams params = peffect->m_params;
    CLo *ploParent = peffect->PParentAttached();
    CSo *psoController = PControllerOf(peffect->POwner());
    if (!peffect->m_fCanDamageOwner) {
        params.AddIgnored(ploParent);
        params.AddIgnored(psoController);
    } else if (ploParent && ploParent != psoController) {
        params.AddIgnored(ploParent);
    }
    SXform mat = g_xformIdentity;
    if (peffect->m_penvelope)
        peffect->GetMatWorldCached(mat);
    AddShockwave(peffect, peffect->GetPosWorld(), params, peffect->m_penvelope, mat);
    peffect->Trigger();
}

void CShockwaveManager::AddShockwave(CShockwaveEffect *psource, const SVec4 &centre,
                                     const SShockwaveParams &params, const SPhysShapeData *penvelope,
                                     const SXform &matSource)
{
    static_assert(sizeof(SShockwave) <= 240 && alignof(SShockwave) <= 16);
    static_assert(sizeof(SEffect) <= 160 && alignof(SEffect) <= 16);
    void *pv = g_slotheapShockwave.PvAlloc();
    if (!pv)
        return;
    const int32_t tickNow = TickNow();
    auto *pshock = new (pv) SShockwave{};
    pshock->liveTag = kliveShockwave;
    pshock->tickStart = tickNow;
    pshock->tickEnd = TickAfter(tickNow + 1, RemapClamped(kremapFrontDelay, params.radius));
    TakeObjectRef(&pshock->pSource, psource);
    pshock->centre = WithW(centre, 1.0f);
    pshock->params = params;
    pshock->penvelope = penvelope;
    pshock->matSource = matSource;
    pshock->pPrev = m_pshockTail;
    (m_pshockTail ? m_pshockTail->pNext : m_pshockHead) = pshock;
    m_pshockTail = pshock;
    pshock->cRef = 1;

    SVec4 sphere = WithW(pshock->centre, params.radius);
    if (penvelope) {
        SXform::TransformPointScaled(sphere, penvelope->sphere, matSource);
    }
    std::vector<const SPhysShape *> apshape;
    GatherCandidates(sphere, pshock->params, apshape);
    std::vector<SShockwaveHit> ahit;
    SampleSurfaces(*pshock, apshape, ahit);
    if (pshock->params.fBlockedByPhys)
        OccludeHits(*pshock, apshape, ahit);
    std::sort(ahit.begin(), ahit.end(), [](const SShockwaveHit &a, const SShockwaveHit &b) {
        if (a.psoController != b.psoController)
            return a.psoController < b.psoController;
        if (a.psoOwner != b.psoOwner)
            return a.psoOwner < b.psoOwner;
        return a.pshape->pdata->iDamagePart < b.pshape->pdata->iDamagePart;
    });
    BuildEffects(pshock, ahit);
}

void CShockwaveManager::GatherCandidates(const SVec4 &sphere, const SShockwaveParams &params,
                                         std::vector<const SPhysShape *> &apshape) const
{
    CAllocStackFrame frame;
    CScratchAry<SPhysShape *> arycandidate;
    g_worldmgr.m_xp.QueryBroadphaseSphere(sphere, nullptr, arycandidate);
    for (const SPhysShape *pshape : arycandidate) {
        const SPhysShape &shape = *pshape;
        if (!shape.fActive || shape.fDisabled || !shape.pdata)
            continue;
        SSphere sphereShape;
        shape.GetWorldSphere(sphereShape);
        const float reach = sphere.w + sphereShape.w;
        if (LengthSq(WithW(sphereShape, 0.0f) - WithW(sphere, 0.0f)) > reach * reach)
            continue;
        if (FilterShape(params, shape))
            apshape.push_back(&shape);
    }
}

bool CShockwaveManager::FilterShape(const SShockwaveParams &params, const SPhysShape &shape)
{
    constexpr uint32_t kfCollidable = 0x1;
    constexpr uint32_t kfShapeNoShockwave = 0x2000;
    const SPhysShapeData &data = *shape.pdata;
    if (!(data.grfCategory & kfCollidable) || (data.grfShape & kfShapeNoShockwave))
        return false;
    CSo *psoOwner = shape.pset ? shape.pset->m_psoOwner : nullptr;
    CSo *psoController = psoOwner ? psoOwner->PAttachedController() : nullptr;
    if (!psoController)
        return false;
    return !params.FIgnores(psoOwner) && !params.FIgnores(psoController);
}

void CShockwaveManager::BuildEffects(SShockwave *pshock, const std::vector<SShockwaveHit> &ahit)
{
    const CDamageArbiter *parbiter = CDamageArbiter::P();
    std::vector<SShockwaveLevel> alevel;
    if (!parbiter ||
        !parbiter->ShockwaveStrengthSplit(pshock->params.radius, pshock->params.ahashTag, alevel))
        return;
    const int32_t tickNow = TickNow();
    const SVec4 c = pshock->centre;
    size_t iHit = 0;
    while (iHit < ahit.size()) {
        const SShockwaveHit &first = ahit[iHit];
        size_t iEnd = iHit + 1;
        while (iEnd < ahit.size() && ahit[iEnd].psoOwner == first.psoOwner &&
               ahit[iEnd].pshape->pdata->iDamagePart == first.pshape->pdata->iDamagePart)
            ++iEnd;

        float weight = 0.0f;
        SVec4 sumPoint = g_vecZero;
        SVec4 sumDir = g_vecZero;
        float dtDelay = 0.0f;
        int iLevelGroup = -1;
        for (size_t i = iHit; i < iEnd; ++i) {
            const SShockwaveHit &hit = ahit[i];
            const float dist = Length(WithW(hit.posAdjusted - c, 0.0f));
            int iLevel = -1;
            for (size_t k = 0; k < alevel.size(); ++k) {
                if (alevel[k].reach >= dist) {
                    iLevel = int(k);
                    break;
                }
            }
            if (iLevel < 0)
                continue;
            const float dt = RemapClamped(kremapFrontDelay, dist);
            dtDelay = iLevelGroup < 0 ? dt : std::min(dtDelay, dt);
            iLevelGroup = std::max(iLevelGroup, iLevel);
            weight += hit.weight;
            sumPoint += WithW(hit.posAdjusted, 0.0f) * hit.weight;
            const SVec4 dir = WithW(hit.posSample - hit.origin, 0.0f);
            sumDir += (LengthSq(dir) > g_flNormalizeMinSq ? Normalize(dir) : g_vecZAxis) * hit.weight;
        }
        iHit = iEnd;
        if (iLevelGroup < 0)
            continue;
        const SShockwaveLevel &level = alevel[size_t(iLevelGroup)];
        const SVec4 posImpact = weight > 0.0f ? WithW(sumPoint * (1.0f / weight), 1.0f) : first.posAdjusted;
        const SVec4 dir =
            weight > 0.0f && LengthSq(sumDir) > g_flNormalizeMinSq ? Normalize(sumDir) : g_vecZero;
        const float scale = level.amaterial.empty() ? kimpulseScaleDefault : level.amaterial[0].value;
        // The predicted push of the hit body needs its mass and inertia: until bodies carry them
        // both velocities stay zero, and the description carries no throw.

        void *pv = g_slotheapShockwaveEffect.PvAlloc();
        if (!pv)
            continue;
        auto *peffect = new (pv) SEffect{};
        peffect->tickDue = TickAfter(tickNow, dtDelay);
        peffect->pshock = pshock;
        ++pshock->cRef;
        TakeObjectRef(&peffect->pTarget, first.psoOwner);
        peffect->pshape = first.pshape;
        peffect->hashLevel = level.hashKey;
        peffect->posImpact = posImpact;
        peffect->impulse = dir * scale;
        peffect->dirImpact = -dir;
        peffect->force = level.force;
        peffect->amount = level.amount;
        peffect->velPredicted = g_vecZero;
        peffect->angvelPredicted = g_vecZero;
        // Before the first effect due at the same tick or later: the newest of a tick first.
        SEffect *pafter = m_peffectHead;
        while (pafter && pafter->tickDue < peffect->tickDue)
            pafter = pafter->pNext;
        peffect->pNext = pafter;
        peffect->pPrev = pafter ? pafter->pPrev : m_peffectTail;
        (peffect->pPrev ? peffect->pPrev->pNext : m_peffectHead) = peffect;
        (pafter ? pafter->pPrev : m_peffectTail) = peffect;
    }
}

void CShockwaveManager::DeliverEffect(const SEffect &effect)
{
    CLo *ploTarget = static_cast<CLo *>(effect.pTarget);
    if (!ploTarget)
        return;
    const SShockwave &shock = *effect.pshock;
    CLo *ploSource = static_cast<CLo *>(shock.pSource);
    const int roleSource = ploSource ? CLo::GetNetRoleOfRoot(ploSource) : 0;
    if (!FNetRoleAllows(roleSource, ploTarget->GetNetRole()))
        return;
    std::vector<uint64_t> ahashTag;
    if (!CDamageArbiter::ShockwaveTagsRaise(shock.params.ahashTag, effect.hashLevel, ahashTag))
        return;
    SDamageInfo info;
    info.Init();
    info.TargetSet(ploTarget, effect.pshape);
    if (CShockwaveEffect *peffectSource = PShockwaveEffect(shock.pSource);
        peffectSource && peffectSource->POwner())
        info.OwnerSet(peffectSource->POwner());
    info.SourceSet(ploSource, nullptr, ~0ull);
    info.ImpactSet(effect.posImpact, effect.impulse, effect.dirImpact);
    info.TagsSet(ahashTag);
    if (effect.force > 0.0f)
        info.DamageHitPointsSet(effect.force);
    if (effect.amount > 0.0f)
        info.DamageBlockPointsSet(effect.amount);
    if (LengthSq(effect.velPredicted) > 0.0f || LengthSq(effect.angvelPredicted) > 0.0f)
        info.ThrowSet(effect.velPredicted, effect.angvelPredicted);
    info.Submit(false);
}

void CShockwaveManager::Update()
{
    const int32_t tickNow = TickNow();
    while (m_peffectHead && m_peffectHead->tickDue <= tickNow) {
        SEffect *peffect = m_peffectHead;
        UnlinkEffect(peffect);
        DeliverEffect(*peffect);
        FreeEffect(peffect);
    }
    while (m_pshockHead && m_pshockHead->tickEnd <= tickNow) {
        SShockwave *pshock = m_pshockHead;
        // The untrigger's callbacks may change the lists: the record is unlinked first.
        UnlinkShockwave(pshock);
        if (CShockwaveEffect *peffect = PShockwaveEffect(pshock->pSource))
            peffect->Untrigger();
        ReleaseShockwave(pshock);
    }
}

void CShockwaveManager::Clear()
{
    while (SEffect *peffect = m_peffectHead) {
        UnlinkEffect(peffect);
        FreeEffect(peffect);
    }
    while (SShockwave *pshock = m_pshockHead) {
        UnlinkShockwave(pshock);
        ReleaseShockwave(pshock);
    }
}

void CShockwaveManager::UnlinkEffect(SEffect *peffect)
{
    (peffect->pPrev ? peffect->pPrev->pNext : m_peffectHead) = peffect->pNext;
    (peffect->pNext ? peffect->pNext->pPrev : m_peffectTail) = peffect->pPrev;
    peffect->pNext = peffect->pPrev = nullptr;
}

void CShockwaveManager::FreeEffect(SEffect *peffect)
{
    DropObjectRef(&peffect->pTarget);
    SShockwave *pshock = peffect->pshock;
    peffect->~SEffect();
    g_slotheapShockwaveEffect.Free(peffect);
    if (pshock)
        ReleaseShockwave(pshock);
}

void CShockwaveManager::UnlinkShockwave(SShockwave *pshock)
{
    (pshock->pPrev ? pshock->pPrev->pNext : m_pshockHead) = pshock->pNext;
    (pshock->pNext ? pshock->pNext->pPrev : m_pshockTail) = pshock->pPrev;
    pshock->pNext = pshock->pPrev = nullptr;
}

void CShockwaveManager::ReleaseShockwave(SShockwave *pshock)
{
    if (--pshock->cRef > 0)
        return;
    pshock->liveTag = 0;
    CLo *ploSource = static_cast<CLo *>(pshock->pSource);
    DropObjectRef(&pshock->pSource);
    if (pshock->params.fUnspawnSource && ploSource)
        CLo::Destroy(ploSource);
    pshock->params.ahashTag.clear();
    pshock->params.ClearIgnored();
    pshock->~SShockwave();
    g_slotheapShockwave.Free(pshock);
}

int CShockwaveManager::CShockwaves() const
{
    int c = 0;
    for (const SShockwave *pshock = m_pshockHead; pshock; pshock = pshock->pNext)
        ++c;
    return c;
}

int CShockwaveManager::CEffects() const
{
    int c = 0;
    for (const SEffect *peffect = m_peffectHead; peffect; peffect = peffect->pNext)
        ++c;
    return c;
}
