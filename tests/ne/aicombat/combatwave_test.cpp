#include "ne/aicombat/combatwave.h"
#include "ne/aicombat/slotheaps.h"
#include "ne/core/slotheap.h"
#include "ne/reflect/classrec.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct SWaveCase
{
    std::function<CCombatWave *()> pfnNew;
    int32_t cid;
    WAVEK wavek;
};

// Every wave class answers its own record and id, lies in the wave subtree and
// reports its kind; kinds do not follow ids (the dog attack is 17, not 2), and
// the ranged ones start at the kind 0 their constructors clear.
TEST(CombatWave, EachClassReportsItsIdAndKind)
{
    const SWaveCase s_acase[] = {
        {[] { return new CMeleeAttackWave; }, 585, WAVEK_MeleeAttack},
        {[] { return new CMeleeTagTeamAttackWave; }, 586, WAVEK_MeleeTagTeamAttack},
        {[] { return new CDogAttackWave; }, 587, WAVEK_DogAttack},
        {[] { return new CMountedChargeAttackWave; }, 588, WAVEK_MountedChargeAttack},
        {[] { return new CRangedAttackWave; }, 589, WAVEK_MeleeAttack},
        {[] { return new CArrowAttackWave; }, 590, WAVEK_MeleeAttack},
        {[] { return new CGrenadeAttackWave; }, 591, WAVEK_MeleeAttack},
        {[] { return new CDaggerAttackWave; }, 592, WAVEK_MeleeAttack},
        {[] { return new CRetreatWave; }, 593, WAVEK_Retreat},
        {[] { return new CShamanApproachWave; }, 594, WAVEK_ShamanApproach},
        {[] { return new CStandOffWave; }, 595, WAVEK_StandOff},
        {[] { return new CStareDownWave; }, 596, WAVEK_StareDown},
        {[] { return new CSpookedWave; }, 597, WAVEK_Spooked},
        {[] { return new CExecuteWave; }, 598, WAVEK_Execute},
        {[] { return new CDefeatedTargetWave; }, 599, WAVEK_DefeatedTarget},
        {[] { return new CDuelFailureWave; }, 600, WAVEK_DuelFailure},
        {[] { return new CPlanningWave; }, 601, WAVEK_Planning},
        {[] { return new CNpcWave; }, 602, WAVEK_NPC},
        {[] { return new CFailAlarmWave; }, 603, WAVEK_FailAlarm},
        {[] { return new CCollapsedWave; }, 604, WAVEK_Collapsed},
    };
    for (const SWaveCase &wcase : s_acase) {
        CCombatWave *pwave = wcase.pfnNew();
        ASSERT_NE(pwave, nullptr) << wcase.cid;
        EXPECT_EQ(pwave->ClassId(), wcase.cid);
        EXPECT_EQ(pwave->PDescriptor(), PClassRecordFromClassId(wcase.cid));
        EXPECT_TRUE(FClassIdIsA(pwave->ClassId(), 584)) << wcase.cid;
        EXPECT_FALSE(pwave->FWeakRefs()) << wcase.cid;
        EXPECT_EQ(pwave->Wavek(), wcase.wavek) << wcase.cid;
        delete pwave;
    }
}

// Waves come from the one wave heap and go back to it: the slot a deleted wave
// leaves is the next one handed out, whatever the wave class.
TEST(CombatWave, WavesLiveInTheWaveHeap)
{
    auto *pwaveDog = new CDogAttackWave;
    ASSERT_GE(g_slotheapCombatWave.IndexFromSlot(pwaveDog), int(g_slotheapCombatWave.m_iFirst));
    void *pvSlot = pwaveDog;
    delete pwaveDog;
    auto *pwaveArrow = new CArrowAttackWave;
    EXPECT_EQ(static_cast<void *>(pwaveArrow), pvSlot);
    pwaveArrow->m_wavek = WAVEK_ArrowAttack;
    EXPECT_EQ(pwaveArrow->Wavek(), WAVEK_ArrowAttack);
    EXPECT_TRUE(FClassIdIsA(pwaveArrow->ClassId(), 589));
    delete pwaveArrow;
}

} // namespace
