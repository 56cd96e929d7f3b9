#include "ne/character/hero.h"
#include "ne/damage/damageinfo.h"
#include "ne/object/lo.h"
#include "ne/online/telemetry.h"
#include "ne/script/signalargs.h"

// The admission filters of the reported signals.

namespace {

constexpr int32_t kfSkip = 1;

bool FIsLocalHero(const CBasic *pobj)
{
    return pobj && pobj == static_cast<const CBasic *>(g_pHero);
}

} // namespace

int32_t CGameTelemetry::FilterDamageSignal(const CDamageResult *presult, int32_t fSkip) const
{
    if (!presult || !presult->ploSource || !presult->ploSource->FIsLocallyOwned() ||
        presult->ahashTag.empty())
        return kfSkip;
    if (presult->flHealthDamage == 0.0f && presult->flBlockDamage == 0.0f)
        return kfSkip;
    return fSkip;
}

int32_t CGameTelemetry::FilterObjectSignal(const CSignalArgs *pargs, int32_t fSkip) const
{
    return FIsLocalHero(pargs->ArgObject(0)) ? fSkip : kfSkip;
}

int32_t CGameTelemetry::FilterPending(const CSignalArgs *pargs, int32_t fSkip) const
{
    return pargs->ArgInt(3) != 0 || pargs->ArgInt(4) == -1 ? kfSkip : fSkip;
}

int32_t CGameTelemetry::FilterNoId(const CSignalArgs *pargs, int32_t fSkip) const
{
    return pargs->ArgInt(3) == -1 ? kfSkip : fSkip;
}

int32_t CGameTelemetry::FilterHeroSignal(const CSignalArgs *pargs, int32_t fSkip) const
{
    // Linked-ability mode belongs to the characters' controllers, which keep no mode yet: no
    // character is in it, so nothing is admitted.
    (void)pargs;
    (void)fSkip;
    return kfSkip;
}
