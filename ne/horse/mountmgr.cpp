#include "ne/horse/mountmgr.h"

#include "ne/core/ptrset.h"
#include "ne/horse/horse.h"
#include "ne/object/rosterrole.h"
#include "ne/reflect/classrec.h"
#include "ne/world/roster.h"

namespace {

constexpr int kcidHero = 15;

void Unmount(CStep *pstepRider)
{
    pstepRider->m_pstepMount = nullptr;
    pstepRider->m_mountk = MOUNTK_None;
}

bool FIsHero(const CStep *pstep)
{
    return FClassIdIsA(pstep->ClassId(), kcidHero);
}

// A non-hero may take a hero horse only while the first member of its own roster is a hero horse.
bool FRosterLeadsWithHeroHorse(const CStep *pstep)
{
    const CRosterRole *prole = pstep->PRosterEntry();
    const CRoster *proster = prole ? PRosterOf(prole->PRoster()) : nullptr;
    const CStep *pstepFirst = proster ? proster->PFirstMember() : nullptr;
    return pstepFirst && pstepFirst->ClassId() == kcidHorse && static_cast<const CHorse *>(pstepFirst)->m_fIsHeroHorse;
}

} // namespace

CMountManager::~CMountManager()
{
    if (m_phorse && m_phorse->PClaimant() == m_pstepOwner)
        m_phorse->SetClaimant(nullptr);
    SetTrackedRef(reinterpret_cast<CBasic **>(&m_phorse), nullptr);
}

bool CMountManager::FClaimHorse(CHorse *phorse)
{
    if (!phorse)
        return false;
    CStep *pstepOwner = m_pstepOwner;
    if (pstepOwner->GetOwnerMachineId() != phorse->GetOwnerMachineId())
        return false;
    if (const CRosterRole *prole = phorse->PRosterEntry(); prole && !(prole->m_grfRole & kfRoleLinkable))
        return false;
    if (const CStep *pstepRider = phorse->PRider())
        return pstepRider == pstepOwner;
    const bool fHero = FIsHero(pstepOwner);
    if (phorse->m_fIsHeroHorse && !fHero && !FRosterLeadsWithHeroHorse(pstepOwner))
        return false;
    if (const CStep *pstepClaimant = phorse->PClaimant()) {
        if (pstepClaimant->m_deathState != 0)
            return false;
        // A hero may take a horse another living character holds.
        if (!fHero && pstepClaimant != pstepOwner)
            return false;
    }
    SetMount(phorse);
    return true;
}

void CMountManager::SetMount(CHorse *phorse)
{
    if (phorse == m_phorse)
        return;
    if (CHorse *phorseOld = m_phorse) {
        SetTrackedRef(reinterpret_cast<CBasic **>(&m_phorse), nullptr);
        phorseOld->SetClaimant(nullptr);
    }
    if (!phorse)
        return;
    // A horse has one claimant: its earlier holder lets go first.
    if (CStep *pstepClaimant = phorse->PClaimant(); pstepClaimant && pstepClaimant != m_pstepOwner)
        pstepClaimant->PMountManager()->SetMount(nullptr);
    SetTrackedRef(reinterpret_cast<CBasic **>(&m_phorse), phorse);
    phorse->SetClaimant(m_pstepOwner);
}

void CMountManager::Reset(int32_t mode)
{
    SetMount(nullptr);
    m_mode = mode;
}

void SetHorseRider(CHorse *phorse, CStep *pstepRider)
{
    if (!phorse || !pstepRider || phorse->m_pstepRider == pstepRider)
        return;
    if (CStep *pstepOld = phorse->m_pstepRider)
        Unmount(pstepOld);
    if (pstepRider->m_pstepMount && pstepRider->m_pstepMount->m_pstepRider == pstepRider)
        pstepRider->m_pstepMount->m_pstepRider = nullptr;
    phorse->m_pstepRider = pstepRider;
    pstepRider->m_pstepMount = phorse;
    pstepRider->m_mountk = MOUNTK_Riding;
}
