#include "ne/object/attracthero.h"

#include "ne/aicombat/attractheroparams.h"
#include "ne/character/hero.h"
#include "ne/object/lo.h"

namespace {

void Hold(CBasic **ppbasic, CBasic *pbasic)
{
    if (*ppbasic == pbasic)
        return;
    DropObjectRef(ppbasic);
    TakeObjectRef(ppbasic, pbasic);
}

} // namespace

void SAttractHero::SetTarget(CLo *ploCharacter, bool fActive)
{
    Hold(&m_ploTarget, ploCharacter);
    m_fActive = fActive;
    if (!m_fActive || !m_fEnabled) {
        DropObjectRef(reinterpret_cast<CBasic **>(&m_pattract));
        return;
    }
    if (!m_pattract) {
        m_pattract = PAttractHeroParamsNew();
        m_pattract->SetTarget(g_pHero);
    }
}

void SAttractHero::SetEnabled(bool fEnabled)
{
    if (m_fEnabled == fEnabled)
        return;
    m_fEnabled = fEnabled;
    SetTarget(m_ploTarget ? PLoFromBasic(m_ploTarget) : nullptr, m_fActive);
}

void SAttractHero::Release()
{
    DropObjectRef(&m_ploOwner);
    DropObjectRef(&m_ploTarget);
    DropObjectRef(reinterpret_cast<CBasic **>(&m_pattract));
}
