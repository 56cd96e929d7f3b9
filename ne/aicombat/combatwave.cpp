#include "ne/aicombat/combatwave.h"

#include "ne/aicombat/slotheaps.h"
#include "ne/core/slotheap.h"
#include "ne/reflect/classrec.h"

namespace {

constexpr int32_t kcidCombatWave = 584;
constexpr int32_t kcidRangedAttackWave = 589;

} // namespace

const SClassRecord *PClassRecordOfWave(int32_t cid)
{
    return &g_aclassrec[cid];
}

const SClassRecord *CCombatWave::PDescriptor() const
{
    return &g_aclassrec[kcidCombatWave];
}

int32_t CCombatWave::ClassId() const
{
    return kcidCombatWave;
}

void *CCombatWave::operator new(size_t cb) noexcept
{
    if (cb > g_slotheapCombatWave.m_cbStride)
        return nullptr;
    return g_slotheapCombatWave.PvAlloc();
}

void CCombatWave::operator delete(void *pv) noexcept
{
    if (pv)
        g_slotheapCombatWave.Free(pv);
}

const SClassRecord *CRangedAttackWave::PDescriptor() const
{
    return &g_aclassrec[kcidRangedAttackWave];
}

int32_t CRangedAttackWave::ClassId() const
{
    return kcidRangedAttackWave;
}

extern const uint32_t g_cbCCombatWave = sizeof(CCombatWave);
extern const uint32_t g_cbCMeleeAttackWave = sizeof(CMeleeAttackWave);
extern const uint32_t g_cbCMeleeTagTeamAttackWave = sizeof(CMeleeTagTeamAttackWave);
extern const uint32_t g_cbCDogAttackWave = sizeof(CDogAttackWave);
extern const uint32_t g_cbCMountedChargeAttackWave = sizeof(CMountedChargeAttackWave);
extern const uint32_t g_cbCRangedAttackWave = sizeof(CRangedAttackWave);
extern const uint32_t g_cbCArrowAttackWave = sizeof(CArrowAttackWave);
extern const uint32_t g_cbCGrenadeAttackWave = sizeof(CGrenadeAttackWave);
extern const uint32_t g_cbCDaggerAttackWave = sizeof(CDaggerAttackWave);
extern const uint32_t g_cbCRetreatWave = sizeof(CRetreatWave);
extern const uint32_t g_cbCShamanApproachWave = sizeof(CShamanApproachWave);
extern const uint32_t g_cbCStandOffWave = sizeof(CStandOffWave);
extern const uint32_t g_cbCStareDownWave = sizeof(CStareDownWave);
extern const uint32_t g_cbCSpookedWave = sizeof(CSpookedWave);
extern const uint32_t g_cbCExecuteWave = sizeof(CExecuteWave);
extern const uint32_t g_cbCDefeatedTargetWave = sizeof(CDefeatedTargetWave);
extern const uint32_t g_cbCDuelFailureWave = sizeof(CDuelFailureWave);
extern const uint32_t g_cbCPlanningWave = sizeof(CPlanningWave);
extern const uint32_t g_cbCNpcWave = sizeof(CNpcWave);
extern const uint32_t g_cbCFailAlarmWave = sizeof(CFailAlarmWave);
extern const uint32_t g_cbCCollapsedWave = sizeof(CCollapsedWave);
