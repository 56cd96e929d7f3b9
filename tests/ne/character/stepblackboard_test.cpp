#include "ne/character/step.h"
#include "ne/character/stepdata.h"
#include "ne/core/hashname.h"
#include "ne/damage/blackboardpredicate.h"
#include "ne/damage/stepblackboard.h"
#include "ne/damage/symbolvalue.h"
#include "ne/script/splicetype.h"
#include "ne/script/variant.h"
#include "ne/symbols/builtinsymbol.h"
#include "ne/world/blackboardbind.h"
#include "tests/ne/damage/predicatenodes.h"
#include "tests/support/worldobjects.h"

#include <gtest/gtest.h>
#include <vector>

using StepBlackboard = SWorldObjectsFixture;

// A character that spawns from its definition gets a blackboard of its own, which scripts
// reach through STEP_BLACKBOARD and bark rules read.
TEST_F(StepBlackboard, SpawnGivesTheCharacterItsOwnBlackboard)
{
    auto *pstep = static_cast<CStep *>(PSpawn(kcidStepData, ~0ull));
    ASSERT_EQ(pstep->ClassId(), kcidStep);
    CStepBlackboard *pbb = pstep->PBlackboard();
    ASSERT_NE(pbb, nullptr);
    EXPECT_EQ(pbb->ClassId(), kcidStepBlackboard);
    EXPECT_EQ(pbb->m_pOwner, pstep);
    auto *pstepOther = static_cast<CStep *>(PSpawn(kcidStepData, ~0ull));
    EXPECT_NE(pstepOther->PBlackboard(), pbb);

    const SBuiltinSymbol *psym = PBuiltinSymbolFind(kcidStep, uint64_t(HashName("STEP_BLACKBOARD")), 0x0C);
    ASSERT_NE(psym, nullptr);
    CVariant var;
    GetSymbolValue(pstep, psym, &var);
    EXPECT_EQ(var.PObject(), pbb);

    std::vector<SBlackboardPredicate> anode = AllOf({NamedNode(PREDOPK_Bool, "THREATENED", 1)});
    const SBlackboardPredicateList list{2, 0, anode.data()};
    BindBlackboardNames(&list, kcidStepBlackboard);
    ASSERT_GE(anode[1].m_op, PREDOPK_FirstBound);
    EXPECT_FALSE(pbb->FPredicatesEvaluate(&list, SBlackboardStamp{}));
    pbb->m_fThreatened = 1;
    EXPECT_TRUE(pbb->FPredicatesEvaluate(&list, SBlackboardStamp{}));
    EXPECT_FALSE(pstepOther->PBlackboard()->FPredicatesEvaluate(&list, SBlackboardStamp{}));
}

// A key path reads and writes on the blackboard of the character its leading fact names;
// with that fact empty a read gives the fallback and a write changes nothing.
TEST_F(StepBlackboard, KeyPathsGoThroughTheCharactersFactsName)
{
    auto *pstep = static_cast<CStep *>(PSpawn(kcidStepData, ~0ull));
    auto *pstepTarget = static_cast<CStep *>(PSpawn(kcidStepData, ~0ull));
    CStepBlackboard *pbb = pstep->PBlackboard();
    CStepBlackboard *pbbTarget = pstepTarget->PBlackboard();
    ASSERT_NE(pbb, nullptr);
    ASSERT_NE(pbbTarget, nullptr);
    pbbTarget->m_fInView = 1;
    const uint64_t akeyInView[2] = {uint64_t(HashName("TARGET_STEP")), uint64_t(HashName("IN_VIEW"))};
    const uint64_t akeyMine[2] = {uint64_t(HashName("TARGET_STEP")), uint64_t(HashName("MARKED"))};
    CVariant varFallback;
    varFallback.AssignInt(-5);
    CVariant varSeven;
    varSeven.AssignInt(7);

    EXPECT_EQ(pbb->ValueGet(2, akeyInView, varFallback).GetInt(), -5);
    pbb->ValueSet(2, akeyMine, varSeven);
    EXPECT_EQ(pbb->CFact(), 0);
    EXPECT_EQ(pbbTarget->CFact(), 0);

    CBlackboard::ObjectFactSet(&pbb->m_pTargetStep, pstepTarget);
    const CVariant varInView = pbb->ValueGet(2, akeyInView, varFallback);
    EXPECT_EQ(varInView.TypeCode(), kSpliceTypeBool);
    EXPECT_EQ(varInView.GetInt(), 1);
    pbb->ValueSet(2, akeyMine, varSeven);
    EXPECT_EQ(pbb->CFact(), 0);
    EXPECT_EQ(pbbTarget->ValueGet(1, &akeyMine[1], varFallback).GetInt(), 7);
    EXPECT_EQ(pbb->ValueGet(2, akeyMine, varFallback).GetInt(), 7);
    // A value that is no blackboard, character or conversation ends the path.
    const uint64_t akeyThroughInt[2] = {uint64_t(HashName("SQUAD_INDEX")), uint64_t(HashName("IN_VIEW"))};
    EXPECT_EQ(pbb->ValueGet(2, akeyThroughInt, varFallback).GetInt(), -5);
}
