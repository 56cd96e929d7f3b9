#include "ne/character/step.h"

#include "ne/core/frameclock.h"

void CStep::ResetFrameCachesAll()
{
    // No character can be spawned yet, so no cache holds a value.
}

void CStep::AwarenessUpdateAll()
{
    // No character keeps an awareness record yet.
}

const SPhysShape *CStep::PMotionShape(const CLo *)
{
    return nullptr;
}

bool CStep::GetMovementBox(const CLo *, const SXform &, SAabb &)
{
    return false;
}

CGadgetManager *CStep::PGadgetManager(const CLo *ploCharacter)
{
    const int32_t cid = ploCharacter ? ploCharacter->ClassId() : -1;
    return cid >= kcidStep && cid <= kcidStepLast ? static_cast<const CStep *>(ploCharacter)->m_pgadgetmgr
                                                  : nullptr;
}

uint32_t CStep::BitOfStatusKind(int32_t sek)
{
    return sek == -1 ? 0u : 1u << (uint32_t(sek) % 32);
}

bool CStep::FListHasStatusEffects(const std::vector<SStatusEffect> &astatus, uint32_t grfsek)
{
    const int32_t tickNow = g_frameclock.m_aclk[CLOCKK_Game].m_tick;
    for (const SStatusEffect &effect : astatus) {
        if ((BitOfStatusKind(effect.sek) & grfsek) != 0 &&
            (effect.tickExpiry == TICK_NEVER || effect.tickExpiry >= tickNow))
            return true;
    }
    return false;
}
