#include "ne/horse/mountmgr.h"

#include "ne/core/ptrset.h"
#include "ne/horse/horse.h"

namespace {

constexpr int32_t kDeathStateDead = 3;

void Unmount(CStep *pstepRider)
{
    pstepRider->m_pstepMount = nullptr;
    pstepRider->m_mountk = MOUNTK_None;
}

} // namespace

CMountManager::~CMountManager()
{
    SetTrackedRef(reinterpret_cast<CBasic **>(&m_phorse), nullptr);
}

bool CMountManager::FCanMountHorse(CHorse *phorse)
{
    if (!phorse || phorse->FDestroying() || phorse->m_deathState == kDeathStateDead)
        return false;
    const CStep *pstepOwner = m_pstepOwner;
    if (phorse->m_team != -1 && pstepOwner->m_team != -1 && phorse->m_team != pstepOwner->m_team)
        return false;
    if (phorse->m_pstepRider && phorse->m_pstepRider != pstepOwner)
        return false;
    if (pstepOwner->m_mountk != MOUNTK_None && pstepOwner->m_pstepMount != phorse)
        return false;
    SetTrackedRef(reinterpret_cast<CBasic **>(&m_phorse), phorse);
    return true;
}

void CMountManager::Reset(int32_t mode)
{
    SetTrackedRef(reinterpret_cast<CBasic **>(&m_phorse), nullptr);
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
