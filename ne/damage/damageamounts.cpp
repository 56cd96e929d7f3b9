#include "ne/character/step.h"
#include "ne/damage/damagearbiter.h"
#include "ne/damage/damagerec.h"

#include <limits>

namespace {

// Damage tags that decide the outcome before any amount is computed.
constexpr uint64_t khashTagCrush = 0x26d1e5611ull;
constexpr uint64_t khashTagKillVolume = 0x67fae660d8cdbce4ull;
constexpr uint64_t khashTagThrow = 0x2d5f1dbe0ull;
constexpr uint64_t khashTagKill = 0x6a2aca8ull;

// The hit-point damage that kills whatever the victim's health.
constexpr float kflKillAmount = std::numeric_limits<float>::max();

} // namespace

void CDamageArbiter::ResolveResult(const CDamageRec &rec, CDamageResult *presult) const
{
    if (!presult)
        return;
    const SDamageInfo &info = rec.m_info;
    if (info.FHasTagAt88(khashTagCrush)) {
        presult->CrushSet();
        return;
    }
    if (info.FHasTagAt88(khashTagKillVolume)) {
        presult->DestroySet();
        return;
    }
    if (info.FHasTagAt88(khashTagThrow)) {
        presult->ThrowSet(info.m_vThrow, info.m_wThrow);
        return;
    }

    const CLo *ploVictim = info.PTarget();
    const int32_t cidVictim = ploVictim ? ploVictim->ClassId() : -1;
    if (cidVictim < kcidStep || cidVictim > kcidStepLast)
        return;
    if (info.FHasTagAt88(khashTagKill)) {
        presult->DamageHitPointsSet(kflKillAmount);
        return;
    }
    const float hp = (info.m_flags & FDI_DamageHitPoints) ? info.m_damageHitPoints : 0.0f;
    const float bp = (info.m_flags & FDI_DamageBlockPoints) ? info.m_damageBlockPoints : 0.0f;
    if (hp <= 0.0f && bp <= 0.0f)
        return;
    presult->DamageBlockPointsSet(bp);
    presult->DamageHitPointsSet(hp);
}
